// The watcher of one listed audio source: it registers a VolumeNotification on the source's
// endpoint volume and turns every notification into a "0201-" volume event and a "0202-" mute
// event on the event pipe. The lists of the last listing of each flow hold the watchers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform.h"

class VolumeNotification;
struct IAudioEndpointVolume;

class AudioVolumeObject {
 public:
  AudioVolumeObject();
  // Frees the watcher's own data and calls nothing of the audio system: a registered watcher
  // is released with releaseInterfaces first.
  virtual ~AudioVolumeObject();
  AudioVolumeObject(const AudioVolumeObject&) = delete;
  AudioVolumeObject& operator=(const AudioVolumeObject&) = delete;

  // Takes over the caller's reference on the endpoint volume (which may be null).
  void setSource(std::string id, IAudioEndpointVolume* endpointVolume, int flow);
  // Stores the pipe, then registers a notification object when there is an endpoint volume.
  void registerNotifications(HANDLE eventPipe);
  // Unregisters, then drops the notification object and the endpoint volume.
  void releaseInterfaces();
  std::string getId() const;

  // The id of the flow's current default endpoint (console role) in the OEM code page; empty
  // when there is none. Run afresh for every event, with COM initialised for the call.
  static std::string getDefaultSourceId(int flow);
  // Each queues its one event. A notification's function objects queue its two as one unit.
  void onVolumeChange(double volume);
  void onMuteChange(bool muted);

  // What the event handlers read. The notification's function objects share it, so a handler
  // that still runs on a notification thread keeps it alive after the watcher is gone. Set
  // before the notification is registered, read only afterwards.
  struct Source {
    std::string id;
    int flow = 0;  // 0 output, 1 input: the events' "type"
    HANDLE eventPipe = nullptr;
  };

 private:
  std::shared_ptr<Source> source;
  IAudioEndpointVolume* endpointVolume = nullptr;
  VolumeNotification* notification = nullptr;
};

// In the order in which the listing enumerated the sources.
using AudioSourceList = std::vector<std::unique_ptr<AudioVolumeObject>>;

// The watchers of the last "listWindowsSourceOut" and "listWindowsSourceIn"; main thread only.
extern AudioSourceList outputSources;
extern AudioSourceList inputSources;

// Each watcher released, in list order, then destroyed; the list is left empty.
void releaseAudioSources(AudioSourceList& sources);
