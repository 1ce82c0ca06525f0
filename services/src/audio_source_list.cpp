// The source listing: one JSON element per active endpoint of a flow, and one new watcher each.
#include "audio_endpoints.h"
#include "audio_services.h"
#include "com_release.h"
#include "json_escape.h"
#include "list_payload.h"
#include "logging.h"
#include "text_helpers.h"

namespace {

using WideText = std::basic_string<WCHAR>;

// What a listing reads of one source; each value keeps its starting value where a read fails.
struct SourceReading {
  WideText id;
  WideText name;
  float volume = 0.0f;
  BOOL muted = FALSE;
  IAudioEndpointVolume* endpointVolume = nullptr;  // handed to the source's watcher
};

WideText friendlyName(IMMDevice* endpoint) {
  WideText name;
  IPropertyStore* store = nullptr;
  if (FAILED(endpoint->OpenPropertyStore(STGM_READ, &store))) return name;
  PROPVARIANT value;
  PropVariantInit(&value);
  if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR &&
      value.pwszVal != nullptr) {
    name = value.pwszVal;
  }
  PropVariantClear(&value);
  SafeRelease(&store);
  return name;
}

SourceReading readSource(IMMDeviceCollection* collection, UINT index) {
  SourceReading source;
  IMMDevice* endpoint = nullptr;
  if (FAILED(collection->Item(index, &endpoint)) || endpoint == nullptr) return source;
  source.endpointVolume = activateEndpointVolume(endpoint);
  source.name = friendlyName(endpoint);
  if (source.endpointVolume != nullptr) {
    source.endpointVolume->GetMasterVolumeLevelScalar(&source.volume);
    source.endpointVolume->GetMute(&source.muted);
  }
  source.id = endpointId(endpoint).value_or(WideText());
  SafeRelease(&endpoint);
  return source;
}

std::string oem(const WideText& text) {
  std::string narrow;
  toOemString(narrow, text.c_str());
  return narrow;
}

// Put together piece by piece: unlike the events, the element has no "event" key.
std::string sourceElement(bool isDefault, const std::string& name, const std::string& id,
                          float volume, BOOL muted) {
  std::string element = "{";
  element += isDefault ? "\"isDefaultDevice\":true," : "\"isDefaultDevice\":false,";
  element += "\"deviceName\":\"";
  element += name;
  element += "\", \"deviceId\":\"";
  element += id;
  element += "\", \"vol\":";
  element += std::to_string(static_cast<double>(volume));  // the "%f" form
  element += muted == 1 ? ",\"ismuted\":true" : ",\"ismuted\":false";
  element += "}";
  return element;
}

// The active endpoints of the flow, through a fresh enumerator released at once; null when
// either cannot be had.
IMMDeviceCollection* activeEndpoints(int flow) {
  HRESULT result = S_OK;
  IMMDeviceEnumerator* enumerator = createDeviceEnumerator(result);
  if (enumerator == nullptr) return nullptr;
  IMMDeviceCollection* collection = nullptr;
  if (FAILED(enumerator->EnumAudioEndpoints(static_cast<EDataFlow>(flow), DEVICE_STATE_ACTIVE,
                                            &collection))) {
    collection = nullptr;
  }
  SafeRelease(&enumerator);
  return collection;
}

}  // namespace

std::string AudioServices::listAudioSources(int flow, AudioSourceList& sources, HANDLE eventPipe) {
  WideText defaultId;  // empty when there is none: then no source is the default
  if (IMMDevice* endpoint = getDefaultDevice(flow)) {
    defaultId = endpointId(endpoint).value_or(WideText());
    SafeRelease(&endpoint);
  } else {
    logLine("ERROR - No default audio device was found. Larkspindle may not run properly without ");
  }

  // The old watchers stop before any new one registers: no change is reported twice.
  releaseAudioSources(sources);

  ListPayload payload;
  CoInitialize(nullptr);
  IMMDeviceCollection* collection = activeEndpoints(flow);
  UINT count = 0;
  if (collection != nullptr) {
    if (FAILED(collection->GetCount(&count))) count = 0;
    logLine("Amount of devices: " + std::to_string(count));
  }
  for (UINT index = 0; index < count; ++index) {
    logLine("Collecting device number: " + std::to_string(index));
    SourceReading source = readSource(collection, index);
    bool isDefault = !defaultId.empty() && source.id == defaultId;
    std::string id = oem(source.id);
    payload.add(sourceElement(isDefault, oem(escapeSourceName(source.name)), id, source.volume,
                              source.muted));
    auto watcher = std::make_unique<AudioVolumeObject>();
    watcher->setSource(id, source.endpointVolume, flow != 0 ? 1 : 0);
    watcher->registerNotifications(eventPipe);
    sources.push_back(std::move(watcher));
  }
  SafeRelease(&collection);
  // COM stays initialised on this thread: the watchers' interfaces were obtained on it.
  return payload.close();
}
