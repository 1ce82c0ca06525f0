// The Core Audio device API: the enumerator, its collections, the endpoints and their property
// stores; and the controls that set up the machine's endpoints.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com_object.h"
#include "coreaudio_state.h"

namespace winsim::detail {
namespace {

bool isHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "{0.0.F.00000000}.{8-4-4-4-12 hex digits}" with F 0 or 1: the form of the platform's ids.
bool wellFormedId(std::u16string_view id) {
  constexpr std::u16string_view prefix = u"{0.0.";
  constexpr std::u16string_view middle = u".00000000}.{";
  constexpr std::size_t guidLength = 36;
  if (id.size() != prefix.size() + 1 + middle.size() + guidLength + 1) return false;
  if (id.substr(0, prefix.size()) != prefix) return false;
  if (id[prefix.size()] != u'0' && id[prefix.size()] != u'1') return false;
  if (id.substr(prefix.size() + 1, middle.size()) != middle) return false;
  std::u16string_view guid = id.substr(prefix.size() + 1 + middle.size(), guidLength);
  for (std::size_t i = 0; i < guid.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? guid[i] != u'-' : !isHexDigit(guid[i])) return false;
  }
  return id.back() == u'}';
}

// An id as a trace shows it: ASCII as it is, other units as \uXXXX.
std::string traceText(std::u16string_view text) {
  std::string result;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      result += static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      result += escaped;
    }
  }
  return result;
}

LPWSTR taskMemCopy(std::u16string_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  copy[text.size()] = 0;
  return copy;
}

// A flow and role that have a default endpoint: a place in Audio::defaults.
bool hasDefault(EDataFlow flow, ERole role) {
  return (flow == eRender || flow == eCapture) && role >= eConsole && role <= eCommunications;
}

bool sameKey(REFPROPERTYKEY a, REFPROPERTYKEY b) { return a.fmtid == b.fmtid && a.pid == b.pid; }

// Each looks its endpoint up by id on every call, so it sees the machine's current state.
class PropertyStore final : public Simulated<IPropertyStore> {
 public:
  explicit PropertyStore(std::u16string endpoint)
      : Simulated(IID_IPropertyStore, "IPropertyStore"), endpoint_(std::move(endpoint)) {}

  HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
    if (count == nullptr) return E_POINTER;
    *count = name() ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
    if (key == nullptr) return E_POINTER;
    if (index != 0 || !name()) return E_INVALIDARG;
    *key = PKEY_Device_FriendlyName;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    bool friendly = sameKey(key, PKEY_Device_FriendlyName);
    if (auto fault =
            tracedFault(friendly ? "GetValue(FriendlyName)" : "GetValue", Call::GetValue)) {
      return *fault;
    }
    if (value == nullptr) return E_POINTER;
    PropVariantInit(value);
    // A property the endpoint does not have is empty, not an error.
    if (std::optional<std::u16string> text = friendly ? name() : std::nullopt) {
      value->pwszVal = taskMemCopy(*text);
      if (value->pwszVal == nullptr) return E_OUTOFMEMORY;
      value->vt = VT_LPWSTR;
    }
    return S_OK;
  }
  // The store is opened for reading only.
  HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

 private:
  ~PropertyStore() override = default;

  std::optional<std::u16string> name() const {
    Audio& a = audio();
    std::lock_guard guard(a.mutex);
    AudioEndpoint* endpoint = findEndpoint(a, endpoint_);
    return endpoint != nullptr ? endpoint->friendlyName : std::nullopt;
  }

  static constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
  std::u16string endpoint_;
};

class Device final : public Simulated<IMMDevice> {
 public:
  explicit Device(std::u16string endpoint)
      : Simulated(IID_IMMDevice, "IMMDevice"), endpoint_(std::move(endpoint)) {}

  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
    bool volume = iid == IID_IAudioEndpointVolume;
    if (auto fault = tracedFault(volume ? "Activate(IAudioEndpointVolume)" : "Activate",
                                 Call::Activate, object)) {
      return *fault;
    }
    if (object == nullptr) return E_POINTER;
    {
      Audio& a = audio();
      std::lock_guard guard(a.mutex);
      AudioEndpoint* endpoint = findEndpoint(a, endpoint_);
      if (endpoint == nullptr) return E_NOTFOUND;
      if (endpoint->state != DEVICE_STATE_ACTIVE) return AUDCLNT_E_DEVICE_INVALIDATED;
    }
    if (!volume) return E_NOINTERFACE;
    *object = newEndpointVolume(endpoint_);  // released by the caller
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** store) override {
    if (auto fault = tracedFault("OpenPropertyStore(" + std::to_string(access) + ")",
                                 Call::OpenPropertyStore, store)) {
      return *fault;
    }
    if (store == nullptr) return E_POINTER;
    if (access != STGM_READ && access != STGM_WRITE && access != STGM_READWRITE) {
      return E_INVALIDARG;
    }
    *store = new PropertyStore(endpoint_);  // released by the caller
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
    if (auto fault = tracedFault("GetId", Call::GetId, id)) return *fault;
    if (id == nullptr) return E_POINTER;
    *id = taskMemCopy(endpoint_);  // freed by the caller with CoTaskMemFree
    return *id != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
    if (state == nullptr) return E_POINTER;
    Audio& a = audio();
    std::lock_guard guard(a.mutex);
    AudioEndpoint* endpoint = findEndpoint(a, endpoint_);
    *state = endpoint != nullptr ? endpoint->state : DEVICE_STATE_NOTPRESENT;
    return S_OK;
  }

 private:
  ~Device() override = default;
  std::u16string endpoint_;
};

// The endpoints that matched when the collection was made, in the machine's order.
class Collection final : public Simulated<IMMDeviceCollection> {
 public:
  explicit Collection(std::vector<std::u16string> endpoints)
      : Simulated(IID_IMMDeviceCollection, "IMMDeviceCollection"),
        endpoints_(std::move(endpoints)) {}

  HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
    if (auto fault = tracedFault("GetCount", Call::GetCount)) return *fault;
    if (count == nullptr) return E_POINTER;
    *count = static_cast<UINT>(endpoints_.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
    if (auto fault = tracedFault("Item(" + std::to_string(index) + ")", Call::Item, device)) {
      return *fault;
    }
    if (device == nullptr) return E_POINTER;
    if (index >= endpoints_.size()) return E_INVALIDARG;
    *device = new Device(endpoints_[index]);  // released by the caller
    return S_OK;
  }

 private:
  ~Collection() override = default;
  std::vector<std::u16string> endpoints_;
};

class Enumerator final : public Simulated<IMMDeviceEnumerator> {
 public:
  Enumerator() : Simulated(IID_IMMDeviceEnumerator, "IMMDeviceEnumerator") {}

  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                               IMMDeviceCollection** devices) override {
    char line[64];
    std::snprintf(line, sizeof line, "EnumAudioEndpoints(%d,0x%x)", static_cast<int>(flow),
                  static_cast<unsigned>(stateMask));
    if (auto fault = tracedFault(line, Call::EnumAudioEndpoints, devices)) return *fault;
    if (devices == nullptr) return E_POINTER;
    if (flow < eRender || flow > eAll || (stateMask & ~DEVICE_STATEMASK_ALL) != 0) {
      return E_INVALIDARG;
    }
    std::vector<std::u16string> matching;
    {
      Audio& a = audio();
      std::lock_guard guard(a.mutex);
      for (const AudioEndpoint& endpoint : a.endpoints) {
        if ((flow == eAll || endpoint.flow == flow) && (endpoint.state & stateMask) != 0) {
          matching.push_back(endpoint.id);
        }
      }
    }
    *devices = new Collection(std::move(matching));  // released by the caller
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                    IMMDevice** endpoint) override {
    char line[64];
    std::snprintf(line, sizeof line, "GetDefaultAudioEndpoint(%d,%d)", static_cast<int>(flow),
                  static_cast<int>(role));
    if (auto fault = tracedFault(line, Call::GetDefaultAudioEndpoint, endpoint)) return *fault;
    if (endpoint == nullptr) return E_POINTER;
    if (!hasDefault(flow, role)) return E_INVALIDARG;
    std::u16string id;
    {
      Audio& a = audio();
      std::lock_guard guard(a.mutex);
      AudioEndpoint* found = findEndpoint(a, a.defaults[flow][role]);
      if (found == nullptr || found->flow != flow || found->state != DEVICE_STATE_ACTIVE) {
        return E_NOTFOUND;
      }
      id = found->id;
    }
    *endpoint = new Device(std::move(id));  // released by the caller
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override {
    std::u16string_view text = id != nullptr ? std::u16string_view(id) : u"(null)";
    if (auto fault = tracedFault("GetDevice(" + traceText(text) + ")", Call::GetDevice, device)) {
      return *fault;
    }
    if (device == nullptr) return E_POINTER;
    if (id == nullptr) return E_POINTER;
    std::u16string found;
    {
      Audio& a = audio();
      std::lock_guard guard(a.mutex);
      AudioEndpoint* endpoint = findEndpoint(a, id);
      if (endpoint == nullptr) return wellFormedId(id) ? E_NOTFOUND : E_INVALIDARG;
      found = endpoint->id;
    }
    // Endpoints in every state: the caller asks the device for its state.
    *device = new Device(std::move(found));  // released by the caller
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }

 private:
  ~Enumerator() override = default;
};

void deliverNotifications(Audio* a);

}  // namespace

Audio& audio() {
  static Audio* const instance = [] {
    auto* a = new Audio;
    std::thread notifier(deliverNotifications, a);
    a->notifier = notifier.get_id();
    notifier.detach();  // for the life of the process, like the machine
    return a;
  }();
  return *instance;
}

AudioEndpoint* findEndpoint(Audio& a, std::u16string_view id) {
  if (id.empty()) return nullptr;
  for (AudioEndpoint& endpoint : a.endpoints) {
    if (endpoint.id == id) return &endpoint;
  }
  return nullptr;
}

IMMDeviceEnumerator* newDeviceEnumerator() { return new Enumerator; }

namespace {

// Delivers each queued notification to the callbacks registered on its endpoint at the time of
// delivery, unlocked, each holding a reference of ours while it runs.
void deliverNotifications(Audio* a) {
  std::unique_lock lock(a->mutex);
  for (;;) {
    a->changed.wait(lock, [a] { return !a->queue.empty(); });
    Notification notification = a->queue.front();
    a->queue.pop_front();
    a->delivering = true;
    std::vector<std::uint64_t> numbers;
    for (const Registration& registration : a->registrations) {
      if (registration.endpoint == notification.endpoint) {
        numbers.push_back(registration.number);
      }
    }
    for (std::uint64_t number : numbers) {
      IAudioEndpointVolumeCallback* callback = nullptr;
      for (const Registration& registration : a->registrations) {
        if (registration.number == number) callback = registration.callback;
      }
      if (callback == nullptr) continue;  // unregistered meanwhile: it gets nothing more
      callback->AddRef();
      lock.unlock();
      AUDIO_VOLUME_NOTIFICATION_DATA data = notification.data;
      callback->OnNotify(&data);
      callback->Release();
      lock.lock();
    }
    a->delivering = false;
    a->changed.notify_all();
  }
}

}  // namespace

void resetCoreAudio() {
  std::vector<Registration> released;
  {
    Audio& a = audio();
    std::unique_lock lock(a.mutex);
    a.queue.clear();
    a.changed.wait(lock, [&a] { return !a.delivering; });
    // Also those a client leaked: they end with the test that made them.
    released.swap(a.registrations);
    a.endpoints.clear();
    for (auto& roles : a.defaults) {
      for (std::u16string& id : roles) id.clear();
    }
  }
  for (const Registration& registration : released) {
    registration.callback->Release();
    registration.volume->Release();
  }
}

}  // namespace winsim::detail

using namespace winsim::detail;

HRESULT WINAPI PropVariantClear(PROPVARIANT* value) {
  if (value == nullptr) return S_OK;
  if (value->vt == VT_LPWSTR) CoTaskMemFree(value->pwszVal);
  PropVariantInit(value);
  return S_OK;
}

namespace winsim {

void addAudioEndpoint(AudioEndpoint endpoint) {
  Audio& a = audio();
  std::lock_guard guard(a.mutex);
  a.endpoints.push_back(std::move(endpoint));
}

void setAudioEndpointState(const std::u16string& id, DWORD state) {
  Audio& a = audio();
  std::lock_guard guard(a.mutex);
  if (AudioEndpoint* endpoint = findEndpoint(a, id)) endpoint->state = state;
}

void setDefaultAudioEndpoint(EDataFlow flow, ERole role, std::u16string id) {
  if (!hasDefault(flow, role)) return;
  Audio& a = audio();
  std::lock_guard guard(a.mutex);
  a.defaults[flow][role] = std::move(id);
}

void setDefaultAudioEndpoint(EDataFlow flow, std::u16string id) {
  for (ERole role : {eConsole, eMultimedia, eCommunications}) {
    setDefaultAudioEndpoint(flow, role, id);
  }
}

AudioEndpoint audioEndpoint(const std::u16string& id) {
  Audio& a = audio();
  std::lock_guard guard(a.mutex);
  AudioEndpoint* endpoint = findEndpoint(a, id);
  return endpoint != nullptr ? *endpoint : AudioEndpoint{};
}

}  // namespace winsim
