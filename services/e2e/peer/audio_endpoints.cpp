#include "peer/audio_endpoints.h"

#include "peer/win.h"
// The Core Audio ids are defined here: no import library of mingw-w64 has them.
#include <initguid.h>
#include <mmdeviceapi.h>
#include <functiondiscoverykeys_devpkey.h>

namespace lark::peer {
namespace {

// COM for one query on the calling thread, and the device enumerator.
class Devices {
 public:
  Devices() {
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&enumerator_));
  }
  ~Devices() {
    if (enumerator_ != nullptr) enumerator_->Release();
    CoUninitialize();
  }
  Devices(const Devices&) = delete;
  Devices& operator=(const Devices&) = delete;
  IMMDeviceEnumerator* operator->() const { return enumerator_; }
  explicit operator bool() const { return enumerator_ != nullptr; }

 private:
  IMMDeviceEnumerator* enumerator_ = nullptr;
};

std::wstring idOf(IMMDevice* device) {
  LPWSTR id = nullptr;
  if (FAILED(device->GetId(&id)) || id == nullptr) return {};
  std::wstring text(id);
  CoTaskMemFree(id);
  return text;
}

std::wstring nameOf(IMMDevice* device) {
  IPropertyStore* store = nullptr;
  if (FAILED(device->OpenPropertyStore(STGM_READ, &store))) return {};
  PROPVARIANT value;
  PropVariantInit(&value);
  std::wstring name;
  if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR) {
    name = value.pwszVal;
  }
  PropVariantClear(&value);
  store->Release();
  return name;
}

}  // namespace

std::vector<AudioEndpoint> activeAudioEndpoints(int flow) {
  std::vector<AudioEndpoint> endpoints;
  Devices devices;
  IMMDeviceCollection* collection = nullptr;
  if (!devices || FAILED(devices->EnumAudioEndpoints(static_cast<EDataFlow>(flow),
                                                     DEVICE_STATE_ACTIVE, &collection))) {
    return endpoints;
  }
  UINT count = 0;
  collection->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    IMMDevice* device = nullptr;
    if (FAILED(collection->Item(i, &device))) continue;
    endpoints.push_back({idOf(device), nameOf(device)});
    device->Release();
  }
  collection->Release();
  return endpoints;
}

std::wstring defaultAudioEndpointId(int flow) {
  Devices devices;
  IMMDevice* device = nullptr;
  if (!devices ||
      FAILED(devices->GetDefaultAudioEndpoint(static_cast<EDataFlow>(flow), eConsole, &device))) {
    return {};
  }
  std::wstring id = idOf(device);
  device->Release();
  return id;
}

}  // namespace lark::peer
