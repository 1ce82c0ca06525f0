// The audio side of the services process: the source listings, the volume and mute operations
// of the commands, and the one-time media set-up.
#pragma once

#include <string>

#include "audio_volume_object.h"
#include "platform.h"

struct IMMDevice;
struct IAudioEndpointVolume;

// No state: every operation runs on the calling thread and keeps nothing between calls. An
// audio source id is the endpoint id in the OEM code page, as listed and sent back by the peer.
class AudioServices {
 public:
  virtual ~AudioServices() = default;

  // The list payload of the active sources of the flow (0 output, 1 input). The list's old
  // watchers are released first; it then holds one new watcher per listed source.
  std::string listAudioSources(int flow, AudioSourceList& sources, HANDLE eventPipe);
  // The flow's default endpoint for the console role, or null; the caller releases it.
  IMMDevice* getDefaultDevice(int flow);

  void setSourceMute(bool mute, std::string sourceId);
  void toggleSourceMute(std::string sourceId);
  // Flow 0: the default output source; any other value: the default input source.
  void setDefaultVolume(int flow, int volume);
  void setSourceVolume(int volume, std::string sourceId);
  void incSourceVolume(int step, std::string sourceId);

  // Creates a media session and begins waiting for its next event.
  void setupServices(HANDLE eventPipe);

 private:
  // Each initialises COM once for the operation that calls it; null when there is none.
  IAudioEndpointVolume* getEndpointVolumeById(const std::basic_string<WCHAR>& id);
  IAudioEndpointVolume* getDefaultOutputEndpointVolume();
  IAudioEndpointVolume* getDefaultInputEndpointVolume();
};

extern AudioServices audioServices;
