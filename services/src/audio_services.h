// The audio side of the services process: every audio operation of the commands.
#pragma once

#include <string>

#include "platform.h"

// The operations run on the calling thread and keep nothing between calls. The Core Audio
// listing, the volume and mute operations, setupServices and the watcher lists outputSources
// and inputSources come with the audio side; until then the listing is empty and the rest do
// nothing.
class AudioServices {
 public:
  virtual ~AudioServices() = default;

  // The list payload of the active sources of the flow (0 output, 1 input).
  std::string listAudioSources(int flow, HANDLE eventPipe);
  void setSourceMute(bool mute, std::string sourceId);
  void toggleSourceMute(std::string sourceId);
  // Flow 0: the default output source; any other value: the default input source.
  void setDefaultVolume(int flow, int volume);
  void setSourceVolume(int volume, std::string sourceId);
  void incSourceVolume(int step, std::string sourceId);
};

extern AudioServices audioServices;
