#include "audio_services.h"

#include "audio_endpoints.h"

// The three globals in the order of start-up, one translation unit so that the order holds;
// destroyed in the reverse order.
AudioServices audioServices;
AudioSourceList outputSources;
AudioSourceList inputSources;

IMMDevice* AudioServices::getDefaultDevice(int flow) {
  CoInitialize(nullptr);
  return defaultConsoleEndpoint(static_cast<EDataFlow>(flow));
}
