#include "volume_notification.h"

#include <utility>

void VolumeNotification::setVolumeCallback(std::function<void(double)> callback) {
  volumeCallback = std::move(callback);
}

void VolumeNotification::setMuteCallback(std::function<void(bool)> callback) {
  muteCallback = std::move(callback);
}

HRESULT STDMETHODCALLTYPE VolumeNotification::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IAudioEndpointVolumeCallback)) {
    *object = static_cast<IAudioEndpointVolumeCallback*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE VolumeNotification::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

ULONG STDMETHODCALLTYPE VolumeNotification::Release() {
  LONG count = InterlockedDecrement(&refCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE VolumeNotification::OnNotify(PAUDIO_VOLUME_NOTIFICATION_DATA notify) {
  volumeCallback(static_cast<double>(notify->fMasterVolume));
  muteCallback(notify->bMuted != 0);
  return S_OK;
}
