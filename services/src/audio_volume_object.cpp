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
std::string event(const Source& source, std::string_view code, AddState addState) {
  bool isDefault = isDefaultSource(source);
  SimpleJsonBuilder builder("sourceVolumeChange");
  builder.addString("id", source.id);
  addState(builder);
  builder.addBool("isDefault", isDefault);
  builder.addInt("type", source.flow);
  builder.closeObject();
  return eventMessage(code, builder.getText());
}

std::string volumeEvent(const Source& source, double volume) {
  return event(source, "0201-", [volume](SimpleJsonBuilder& b) { b.addDouble("vol", volume); });
}

std::string muteEvent(const Source& source, bool muted) {
  return event(source, "0202-", [muted](SimpleJsonBuilder& b) { b.addBool("ismuted", muted); });
}

// OnNotify calls the volume function object and then the mute one, on its thread: the volume
// event waits here for the mute event, so that the two are queued as one unit.
struct PendingVolumeEvent {
  const Source* source = nullptr;  // compared only: the source may be gone by the next event
  HANDLE pipe = nullptr;
  std::string message;
};
thread_local PendingVolumeEvent pendingVolumeEvent;

// A volume event that no mute event of its source followed is not held back any longer.
void postPendingVolumeEvent() {
  PendingVolumeEvent& pending = pendingVolumeEvent;
  if (pending.source == nullptr) return;
  pending.source = nullptr;
  postEventMessages(pending.pipe, {std::move(pending.message)});
}

void onNotifiedVolume(const Source& source, double volume) {
  postPendingVolumeEvent();
  PendingVolumeEvent& pending = pendingVolumeEvent;
  pending.source = &source;
  pending.pipe = source.eventPipe;
  pending.message = volumeEvent(source, volume);
}

void onNotifiedMute(const Source& source, bool muted) {
  PendingVolumeEvent& pending = pendingVolumeEvent;
  std::vector<std::string> messages;
  if (pending.source == &source) {
    pending.source = nullptr;
    messages.push_back(std::move(pending.message));
  } else {
    postPendingVolumeEvent();
  }
  messages.push_back(muteEvent(source, muted));
  postEventMessages(source.eventPipe, std::move(messages));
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
  notification->setVolumeCallback([shared](double volume) { onNotifiedVolume(*shared, volume); });
  notification->setMuteCallback([shared](bool muted) { onNotifiedMute(*shared, muted); });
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

void AudioVolumeObject::onVolumeChange(double volume) {
  postEventMessages(source->eventPipe, {volumeEvent(*source, volume)});
}

void AudioVolumeObject::onMuteChange(bool muted) {
  postEventMessages(source->eventPipe, {muteEvent(*source, muted)});
}

void releaseAudioSources(AudioSourceList& sources) {
  for (std::unique_ptr<AudioVolumeObject>& watcher : sources) {
    watcher->releaseInterfaces();
    watcher.reset();
  }
  sources.clear();
}
