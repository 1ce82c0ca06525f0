#include "audio_endpoints.h"

#include "com_release.h"

IMMDeviceEnumerator* createDeviceEnumerator(HRESULT& result) {
  void* enumerator = nullptr;
  result = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                            IID_IMMDeviceEnumerator, &enumerator);
  return SUCCEEDED(result) ? static_cast<IMMDeviceEnumerator*>(enumerator) : nullptr;
}

IMMDevice* defaultConsoleEndpoint(EDataFlow flow) {
  HRESULT result = S_OK;
  IMMDeviceEnumerator* enumerator = createDeviceEnumerator(result);
  if (enumerator == nullptr) return nullptr;
  IMMDevice* endpoint = nullptr;
  if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, &endpoint))) endpoint = nullptr;
  SafeRelease(&enumerator);
  return endpoint;
}

IAudioEndpointVolume* activateEndpointVolume(IMMDevice* endpoint) {
  void* endpointVolume = nullptr;
  HRESULT result =
      endpoint->Activate(IID_IAudioEndpointVolume, CLSCTX_INPROC_SERVER, nullptr, &endpointVolume);
  return SUCCEEDED(result) ? static_cast<IAudioEndpointVolume*>(endpointVolume) : nullptr;
}

std::optional<std::basic_string<WCHAR>> endpointId(IMMDevice* endpoint) {
  LPWSTR id = nullptr;
  std::optional<std::basic_string<WCHAR>> text;
  if (SUCCEEDED(endpoint->GetId(&id)) && id != nullptr) text = id;
  CoTaskMemFree(id);
  return text;
}
