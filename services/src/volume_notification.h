// The callback that a source watcher registers on its endpoint volume: it hands each
// notification's master volume and mute state to the watcher's two function objects.
#pragma once

#include <functional>

#include "platform.h"

class VolumeNotification final : public IAudioEndpointVolumeCallback {
 public:
  // Count 1, the creator's reference; both function objects empty.
  VolumeNotification() = default;

  // Both are set before registration and never changed while registered: OnNotify reads them
  // on the audio system's threads without a lock.
  void setVolumeCallback(std::function<void(double)> callback);
  void setMuteCallback(std::function<void(bool)> callback);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // The volume function object first, then the mute one, whatever changed and whoever changed it.
  HRESULT STDMETHODCALLTYPE OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA notify) override;

 private:
  // Only Release destroys it, at a count of 0.
  virtual ~VolumeNotification() = default;

  LONG refCount = 1;
  std::function<void(double)> volumeCallback;
  std::function<void(bool)> muteCallback;
};
