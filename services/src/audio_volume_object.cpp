#include "audio_volume_object.h"

#include <string_view>
#include <utility>

#include "audio_endpoints.h"
#include "com_release.h"
#include "event_pipe.h"
#include "simple_json_builder.h"
#include "text_helpers.h"
#include "volume_notification.h"

namespace {

using Source = AudioVolumeObject::Source;

// An empty default id (no default endpoint) never matches, not even a source listed without one.
bool isDefaultSource(const Source& source) {
  std::string defaultId = AudioVolumeObject::getDefaultSourceId(source.flow);
  return !defaultId.empty() && defaultId == source.id;
}

// The two events of one notification differ only in their code and their third key.
template <class AddState>
void sendEvent(const Source& source, std::string_view code, AddState addState) {
  bool isDefault = isDefaultSource(source);
  SimpleJsonBuilder builder("sourceVolumeChange");
  builder.addString("id", source.id);
  addState(builder);
  builder.addBool("isDefault", isDefault);
  builder.addInt("type", source.flow);
  builder.closeObject();
  sendEventMessage(source.eventPipe, code, builder.getText());
}

void sendVolumeEvent(const Source& source, double volume) {
  sendEvent(source, "0201-", [volume](SimpleJsonBuilder& b) { b.addDouble("vol", volume); });
}

void sendMuteEvent(const Source& source, bool muted) {
  sendEvent(source, "0202-", [muted](SimpleJsonBuilder& b) { b.addBool("ismuted", muted); });
}

}  // namespace

AudioVolumeObject::AudioVolumeObject() : source(std::make_shared<Source>()) {}

AudioVolumeObject::~AudioVolumeObject() = default;

void AudioVolumeObject::setSource(std::string id, IAudioEndpointVolume* volume, int flow) {
  source->id = std::move(id);
  endpointVolume = volume;
  source->flow = flow;
}

void AudioVolumeObject::registerNotifications(HANDLE pipe) {
  source->eventPipe = pipe;
  if (endpointVolume == nullptr) return;
  notification = new VolumeNotification;  // released in releaseInterfaces
  std::shared_ptr<const Source> shared = source;
  notification->setVolumeCallback([shared](double volume) { sendVolumeEvent(*shared, volume); });
  notification->setMuteCallback([shared](bool muted) { sendMuteEvent(*shared, muted); });
  endpointVolume->RegisterControlChangeNotify(notification);
}

void AudioVolumeObject::releaseInterfaces() {
  if (endpointVolume != nullptr && notification != nullptr) {
    endpointVolume->UnregisterControlChangeNotify(notification);
  }
  SafeRelease(&notification);
  SafeRelease(&endpointVolume);
}

std::string AudioVolumeObject::getId() const { return source->id; }

std::string AudioVolumeObject::getDefaultSourceId(int flow) {
  // A notification thread may belong to another apartment already; only a successful
  // initialisation is undone, so the thread is left as it was found.
  HRESULT initialised = CoInitialize(nullptr);
  std::string id;
  if (IMMDevice* endpoint = defaultConsoleEndpoint(flow == 0 ? eRender : eCapture)) {
    if (std::optional<std::basic_string<WCHAR>> wideId = endpointId(endpoint)) {
      toOemString(id, wideId->c_str());
    }
    SafeRelease(&endpoint);
  }
  if (SUCCEEDED(initialised)) CoUninitialize();
  return id;
}

void AudioVolumeObject::onVolumeChange(double volume) { sendVolumeEvent(*source, volume); }

void AudioVolumeObject::onMuteChange(bool muted) { sendMuteEvent(*source, muted); }

void releaseAudioSources(AudioSourceList& sources) {
  for (std::unique_ptr<AudioVolumeObject>& watcher : sources) {
    watcher->releaseInterfaces();
    watcher.reset();
  }
  sources.clear();
}
