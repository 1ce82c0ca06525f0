// The Core Audio endpoint volume: master volume and mute of one endpoint, the registration of
// change callbacks, and the notifications of each change, whoever made it.
#include <cstdio>

#include "com_object.h"
#include "coreaudio_state.h"

namespace winsim::detail {
namespace {

std::string contextText(LPCGUID context) { return context != nullptr ? "context" : "null"; }

// Each sets one value of the endpoint and tells whether it changed.
bool applyVolume(AudioEndpoint& endpoint, float volume) {
  bool changed = endpoint.volume != volume;
  endpoint.volume = volume;
  return changed;
}

bool applyMute(AudioEndpoint& endpoint, bool muted) {
  bool changed = endpoint.muted != muted;
  endpoint.muted = muted;
  return changed;
}

class EndpointVolume final : public Simulated<IAudioEndpointVolume> {
 public:
  explicit EndpointVolume(std::u16string endpoint)
      : Simulated(IID_IAudioEndpointVolume, "IAudioEndpointVolume"),
        endpoint_(std::move(endpoint)) {}

  HRESULT STDMETHODCALLTYPE
  RegisterControlChangeNotify(IAudioEndpointVolumeCallback* notify) override {
    if (auto fault =
            tracedFault("RegisterControlChangeNotify", Call::RegisterControlChangeNotify)) {
      return *fault;
    }
    if (notify == nullptr) return E_POINTER;
    // Both released when unregistered: until then this object outlives its client's references.
    notify->AddRef();
    AddRef();
    Audio& a = audio();
    std::lock_guard guard(a.mutex);
    a.registrations.push_back({a.nextRegistration++, this, endpoint_, notify});
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE
  UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* notify) override {
    traceCall("UnregisterControlChangeNotify");
    if (notify == nullptr) return E_POINTER;
    bool found = false;
    {
      Audio& a = audio();
      std::lock_guard guard(a.mutex);
      for (auto it = a.registrations.begin(); it != a.registrations.end(); ++it) {
        if (it->volume == this && it->callback == notify) {
          found = true;
          a.registrations.erase(it);
          break;
        }
      }
    }
    if (!found) return S_OK;
    // A delivery under way keeps its own reference until its OnNotify has returned.
    notify->Release();
    Release();  // may be the last: nothing of this object is used after it
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID context) override {
    char line[96];
    std::snprintf(line, sizeof line, "SetMasterVolumeLevelScalar(%.9g,%s)",
                  static_cast<double>(level), contextText(context).c_str());
    if (auto fault = tracedFault(line, Call::SetMasterVolumeLevelScalar)) return *fault;
    // The platform takes no level outside the scale.
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    HRESULT result = change(context, [level](AudioEndpoint& e) { return applyVolume(e, level); });
    return SUCCEEDED(result) ? S_OK : result;
  }

  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override {
    if (auto fault = tracedFault("GetMasterVolumeLevelScalar", Call::GetMasterVolumeLevelScalar)) {
      return *fault;
    }
    if (level == nullptr) return E_POINTER;
    return read([level](const AudioEndpoint& endpoint) { *level = endpoint.volume; });
  }

  // The one channel follows the master volume.
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT channel, float level,
                                                        LPCGUID context) override {
    if (channel != 0) return E_INVALIDARG;
    return SetMasterVolumeLevelScalar(level, context);
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT channel, float* level) override {
    if (channel != 0) return E_INVALIDARG;
    return GetMasterVolumeLevelScalar(level);
  }

  HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID context) override {
    if (auto fault = tracedFault(
            "SetMute(" + std::to_string(mute) + "," + contextText(context) + ")", Call::SetMute)) {
      return *fault;
    }
    bool muted = mute != FALSE;
    return change(context, [muted](AudioEndpoint& e) { return applyMute(e, muted); });
  }

  HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
    if (auto fault = tracedFault("GetMute", Call::GetMute)) return *fault;
    if (mute == nullptr) return E_POINTER;
    return read([mute](const AudioEndpoint& endpoint) { *mute = endpoint.muted ? TRUE : FALSE; });
  }

  HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD* hardwareSupportMask) override {
    if (hardwareSupportMask == nullptr) return E_POINTER;
    *hardwareSupportMask = 0;  // volume and mute are done in software
    return S_OK;
  }

  // Decibel levels and volume steps are not simulated.
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

 private:
  // Never while registered: each registration holds a reference.
  ~EndpointVolume() override = default;

  template <class Read>
  HRESULT read(Read read) {
    Audio& a = audio();
    std::lock_guard guard(a.mutex);
    AudioEndpoint* endpoint = findEndpoint(a, endpoint_);
    if (endpoint == nullptr || endpoint->state != DEVICE_STATE_ACTIVE) {
      return AUDCLNT_E_DEVICE_INVALIDATED;
    }
    read(*endpoint);
    return S_OK;
  }

  // Applies the change: S_OK and the registered callbacks notified when it changed anything,
  // S_FALSE when the endpoint was so already.
  template <class Change>
  HRESULT change(LPCGUID context, Change change) {
    Audio& a = audio();
    std::lock_guard guard(a.mutex);
    AudioEndpoint* endpoint = findEndpoint(a, endpoint_);
    if (endpoint == nullptr || endpoint->state != DEVICE_STATE_ACTIVE) {
      return AUDCLNT_E_DEVICE_INVALIDATED;
    }
    if (!change(*endpoint)) return S_FALSE;
    queueNotification(a, *endpoint, context);
    return S_OK;
  }

  std::u16string endpoint_;
};

}  // namespace

IAudioEndpointVolume* newEndpointVolume(std::u16string endpoint) {
  return new EndpointVolume(std::move(endpoint));
}

void queueNotification(Audio& a, const AudioEndpoint& endpoint, LPCGUID context) {
  Notification notification{endpoint.id, {}};
  notification.data.guidEventContext = context != nullptr ? *context : GUID_NULL;
  notification.data.bMuted = endpoint.muted ? TRUE : FALSE;
  notification.data.fMasterVolume = endpoint.volume;
  notification.data.nChannels = 1;
  notification.data.afChannelVolumes[0] = endpoint.volume;
  a.queue.push_back(std::move(notification));
  a.changed.notify_all();
}

}  // namespace winsim::detail

namespace winsim {

using detail::Audio;

namespace {

template <class Change>
void changeFromOutside(const std::u16string& id, Change change) {
  Audio& a = detail::audio();
  std::lock_guard guard(a.mutex);
  AudioEndpoint* endpoint = detail::findEndpoint(a, id);
  if (endpoint != nullptr && change(*endpoint)) detail::queueNotification(a, *endpoint, nullptr);
}

}  // namespace

void setAudioEndpointVolume(const std::u16string& id, float volume) {
  changeFromOutside(id, [volume](AudioEndpoint& e) { return detail::applyVolume(e, volume); });
}

void setAudioEndpointMute(const std::u16string& id, bool muted) {
  changeFromOutside(id, [muted](AudioEndpoint& e) { return detail::applyMute(e, muted); });
}

int audioCallbackCount(const std::u16string& id) {
  Audio& a = detail::audio();
  std::lock_guard guard(a.mutex);
  int count = 0;
  for (const detail::Registration& registration : a.registrations) {
    if (registration.endpoint == id) ++count;
  }
  return count;
}

void waitForAudioNotifications() {
  Audio& a = detail::audio();
  std::unique_lock lock(a.mutex);
  a.changed.wait(lock, [&a] { return a.queue.empty() && !a.delivering; });
}

std::thread::id audioNotificationThread() { return detail::audio().notifier; }

}  // namespace winsim
