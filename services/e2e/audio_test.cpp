// The audio commands against the null sinks and sources of the build's own PulseAudio daemon,
// held against what the platform lists to the peer itself. Wine stubs the volume values and
// never notifies, so volumes and events are the host tests' part.
#include <cctype>
#include <string>
#include <vector>

#include "peer/audio_endpoints.h"
#include "peer/text.h"
#include "services_fixture.h"

namespace lark::e2e {
namespace {

constexpr char kLookupFailure[] =
    "Could not retrieve the audio device. It may be in use or the id does not exist.";
constexpr char kWrongId[] =
    "Could not retrieve audio device, could be wrong id. Please update the action and reconnect "
    "it to a proper audio device:";

struct Flow {
  int flow;
  const char* command;
  const char* code;
  const char* foundLine;
};
constexpr Flow kFlows[] = {{0, "listWindowsSourceOut", "0101-", "Found Audio output: "},
                           {1, "listWindowsSourceIn", "0102-", "Found Audio input: "}};

// The ids of a list payload, in order.
std::vector<std::string> listedIds(const std::string& payload) {
  const std::string key = "\"deviceId\":\"";
  std::vector<std::string> ids;
  for (size_t at = payload.find(key); at != std::string::npos; at = payload.find(key, at)) {
    at += key.size();
    ids.push_back(payload.substr(at, payload.find('"', at) - at));
  }
  return ids;
}

// A listed source's element up to its volume, which Wine stubs.
std::string elementStart(const peer::AudioEndpoint& endpoint, bool isDefault) {
  return std::string(R"({"isDefaultDevice":)") + (isDefault ? "true" : "false") +
         R"(,"deviceName":")" + peer::jsonEscaped(peer::toOem(endpoint.name)) +
         R"(", "deviceId":")" + peer::toOem(endpoint.id) + R"(", "vol":)";
}

class AudioTest : public ServicesTest {
 protected:
  std::string list(const Flow& flow) {
    send(flow.command);
    return reply(flow.code);
  }

  // The line at `index` of standard output and the two after it.
  std::vector<std::string> threeLines(size_t index) const {
    const std::vector<std::string> lines = services_.out().lines();
    if (index + 3 > lines.size()) return lines;
    return {lines.begin() + static_cast<std::ptrdiff_t>(index),
            lines.begin() + static_cast<std::ptrdiff_t>(index + 3)};
  }
};

TEST_F(AudioTest, ListsBothFlowsWithTheirIdsEscapedNamesAndDefaults) {
  std::string outputs;
  for (const Flow& flow : kFlows) {
    SCOPED_TRACE(flow.command);
    const std::vector<peer::AudioEndpoint> endpoints = peer::activeAudioEndpoints(flow.flow);
    const std::wstring defaultId = peer::defaultAudioEndpointId(flow.flow);
    ASSERT_GE(endpoints.size(), 2u) << "the PulseAudio daemon's devices are missing";
    ASSERT_FALSE(defaultId.empty());

    const std::string payload = list(flow);
    if (flow.flow == 0) outputs = payload;
    ASSERT_EQ(payload.rfind(std::string(flow.code) + "[{", 0), 0u) << payload;
    EXPECT_EQ(payload.substr(payload.size() - 4), "},]\n") << "the last element keeps its comma";
    EXPECT_EQ(listedIds(payload).size(), endpoints.size()) << payload;
    EXPECT_EQ(occurrences(payload, R"("isDefaultDevice":true)"), 1u) << payload;
    for (const peer::AudioEndpoint& endpoint : endpoints) {
      const std::string start = elementStart(endpoint, endpoint.id == defaultId);
      EXPECT_EQ(occurrences(payload, start), 1u) << start << "\nin " << payload;
    }
    settle();
    for (const std::string& id : listedIds(payload)) {
      EXPECT_EQ(services_.out().count(flow.foundLine + id), 1u) << id;
    }
  }
  // The daemon's sink named with a quotation mark and a backslash, and the one whose curly
  // quotes, section sign and bullet the OEM code page renders as quotes and control bytes.
  EXPECT_EQ(occurrences(outputs, R"("deviceName":"Quote\"Back\\slash")"), 1u) << outputs;
  EXPECT_EQ(occurrences(outputs, R"("deviceName":"\"Studio\" \u0015 \u0007")"), 1u) << outputs;
}

TEST_F(AudioTest, ListedIdsAreAcceptedBackByTheSourceCommands) {
  std::vector<std::string> ids;
  for (const Flow& flow : kFlows) {
    for (const std::string& id : listedIds(list(flow))) ids.push_back(id);
  }
  ASSERT_GE(ids.size(), 4u);
  for (const std::string& id : ids) {
    for (const char* command : {"volAudio: 050", "incVolAudio: -05", "incVolAudio: 010",
                                "muteAudio: 1", "muteAudio: 0", "muteAudio: 2"}) {
      send(command + id);
    }
  }
  send("volDefAudio:0050");
  send("volDefAudio:1050");
  settle();
  EXPECT_EQ(services_.out().count(kLookupFailure), 0u) << services_.out().dump();
  EXPECT_FALSE(services_.out().waitForPrefix(kWrongId, milliseconds(0)));
  for (const std::string& id : ids) {
    EXPECT_EQ(services_.out().count("Muting audio with audio source id: " + id), 3u) << id;
  }
}

TEST_F(AudioTest, AnUnknownIdGivesTheWrongIdLines) {
  const std::vector<std::string> ids = listedIds(list(kFlows[0]));
  ASSERT_FALSE(ids.empty());
  // Wine refuses every id it does not know with E_INVALIDARG: a listed id with a line feed (as
  // winsim does), one in lower case (ids are compared exactly), and an unknown one of the
  // platform's form (where Windows documents E_NOTFOUND, as winsim answers).
  const std::vector<std::string> expected = {kWrongId + std::string("-2147024809"), "Error:87",
                                             kLookupFailure};
  std::string lowered = ids[0];
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_NE(lowered, ids[0]);
  for (const std::string& id :
       {ids[0] + "\n", lowered,
        std::string("{0.0.0.00000000}.{00000000-0000-0000-0000-000000000000}")}) {
    SCOPED_TRACE(id);
    const size_t from = services_.out().size();
    send("volAudio: 050" + id);
    settle();
    const auto at = services_.out().waitForPrefix(kWrongId, milliseconds(0), from);
    ASSERT_TRUE(at) << services_.out().dump();
    EXPECT_EQ(threeLines(*at), expected);
  }
}

TEST_F(AudioTest, TheMediaSessionSetUpFinishes) {
  // Wine's Media Foundation makes a session without its platform being started.
  const auto start = services_.out().waitFor("Setting up services...", kReplyTimeout);
  ASSERT_TRUE(start) << services_.out().dump();
  const auto finished =
      services_.out().waitFor("Setting up services... Finished", kReplyTimeout, *start);
  ASSERT_TRUE(finished) << services_.out().dump();
  EXPECT_EQ(*finished, *start + 1);
  for (const std::string& line : services_.err().lines()) {
    EXPECT_EQ(line.rfind("Failed", 0), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace lark::e2e
