// The simulated audio endpoints, their defaults, the registered volume callbacks and the queue
// of their notifications, guarded by a mutex of their own. That mutex is never held while the
// machine's is taken (traces, faults) nor while a callback of our code runs; a callback's AddRef
// is the one call made under it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "winsim/control.h"

namespace winsim::detail {

// A registration holds a reference on the callback and on the volume object it was made on, as
// Windows documents: a client that releases the volume object without unregistering leaks both,
// and the callback goes on hearing changes. (Wine 8 keeps neither and never notifies.)
struct Registration {
  std::uint64_t number;  // registration order
  IAudioEndpointVolume* volume;
  std::u16string endpoint;
  IAudioEndpointVolumeCallback* callback;
};

struct Notification {
  std::u16string endpoint;
  AUDIO_VOLUME_NOTIFICATION_DATA data;
};

struct Audio {
  std::mutex mutex;
  std::condition_variable changed;  // the queue grew, or a delivery ended
  std::vector<AudioEndpoint> endpoints;
  std::u16string defaults[2][3];  // [flow][role]
  std::vector<Registration> registrations;
  std::uint64_t nextRegistration = 1;
  std::deque<Notification> queue;
  bool delivering = false;
  std::thread::id notifier;
};

// Made on first use, with its delivery thread; never destroyed.
Audio& audio();

// Under the audio lock; nullptr when there is no such endpoint.
AudioEndpoint* findEndpoint(Audio& a, std::u16string_view id);
// Under the audio lock: queues a notification of the endpoint's current state for every
// callback registered on it.
void queueNotification(Audio& a, const AudioEndpoint& endpoint, LPCGUID context);

// A device enumerator, for CoCreateInstance.
IMMDeviceEnumerator* newDeviceEnumerator();
// The endpoint volume of one endpoint, for IMMDevice::Activate.
IAudioEndpointVolume* newEndpointVolume(std::u16string endpoint);

// Back to no endpoints, defaults, registrations or pending notifications, once a delivery under
// way has returned; and to a Media Foundation platform that is not started, without waits.
// Both run outside every lock: they release our code's objects.
void resetCoreAudio();
void resetMediaFoundation();

}  // namespace winsim::detail
