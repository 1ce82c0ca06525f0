#include "audio_fixture.h"

#include <cstdio>

void AudioTest::SetUp() {
  ServicesTest::SetUp();
  connectPeer();
}

std::u16string AudioTest::endpointId(EDataFlow flow, int number) {
  char text[64];
  std::snprintf(text, sizeof text, "{0.0.%d.00000000}.{%08d-0000-4000-8000-000000000000}",
                static_cast<int>(flow), number);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::string AudioTest::narrow(const std::u16string& id) {
  return std::string(id.begin(), id.end());
}

std::u16string AudioTest::addSource(EDataFlow flow, std::u16string name, float volume, bool muted) {
  std::u16string id = endpointId(flow, ++sources);
  winsim::addAudioEndpoint({id, flow, std::move(name), DEVICE_STATE_ACTIVE, volume, muted});
  if (!hasDefault[flow]) {
    winsim::setDefaultAudioEndpoint(flow, id);
    hasDefault[flow] = true;
  }
  return id;
}

std::vector<std::string> AudioTest::messages() {
  winsim::waitForAudioNotifications();
  std::vector<std::string> all;
  while (std::optional<std::string> message = nextEvent()) all.push_back(*message);
  return all;
}

std::string volumeEvent(const std::string& id, const char* volume, bool isDefault, int type) {
  return "0201-{\"event\":\"sourceVolumeChange\",\"id\":\"" + id + "\",\"vol\":" + volume +
         ",\"isDefault\":" + (isDefault ? "true" : "false") + ",\"type\":" + std::to_string(type) +
         "}\n";
}

std::string muteEvent(const std::string& id, bool muted, bool isDefault, int type) {
  return "0202-{\"event\":\"sourceVolumeChange\",\"id\":\"" + id +
         "\",\"ismuted\":" + (muted ? "true" : "false") +
         ",\"isDefault\":" + (isDefault ? "true" : "false") + ",\"type\":" + std::to_string(type) +
         "}\n";
}
