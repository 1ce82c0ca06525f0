#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "audio_services.h"
#include "command_table.h"

namespace {

const std::string lookupFailure =
    "Could not retrieve the audio device. It may be in use or the id does not exist.";
const std::string wrongId =
    "Could not retrieve audio device, could be wrong id. Please update the action and reconnect "
    "it to a proper audio device:";

class SourceVolume : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    speakers = addSource(eRender, u"Speakers", 0.5f);
    microphone = addSource(eCapture, u"Microphone", 0.5f);
  }

  // The levels that the commands asked the platform to set since the trace held `from` calls.
  static std::vector<std::string> levelsSet(std::size_t from = 0) {
    std::vector<std::string> calls = winsim::calls();
    std::vector<std::string> levels;
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].rfind("SetMasterVolumeLevelScalar(", 0) == 0) levels.push_back(calls[i]);
    }
    return levels;
  }

  std::u16string speakers;
  std::u16string microphone;
};

TEST_F(SourceVolume, VolumeSetsTheLevelAndTheListedSourceReportsIt) {
  std::string id = narrow(speakers);
  handleCommand("listWindowsSourceOut");
  nextEvent();
  handleCommand("volAudio: 042" + id);
  EXPECT_EQ(winsim::audioEndpoint(speakers).volume, 0.42f);
  EXPECT_EQ(messages(), (std::vector<std::string>{volumeEvent(id, "0.420000", true, 0),
                                                  muteEvent(id, false, true, 0)}));
  EXPECT_EQ(levelsSet(), std::vector<std::string>{"SetMasterVolumeLevelScalar(0.419999987,null)"});
}

TEST_F(SourceVolume, StepsAreClampedToTheScaleAndSetLevelsAreNot) {
  struct Case {
    float start;
    std::string command;  // the id follows
    float level;          // after the command
    std::string set;      // the level handed to the platform
  };
  const Case cases[] = {
      {0.95f, "incVolAudio: 010", 1.0f, "1"},
      {0.05f, "incVolAudio: -10", 0.0f, "0"},
      // The sum is formed in double and narrowed once.
      {0.42f, "incVolAudio: 005", static_cast<float>(static_cast<double>(0.42f) + 0.05),
       "0.469999999"},
      {0.5f, "incVolAudio: +07", 0.57f, "0.569999993"},
      // Off the scale: handed over unclamped, refused by the platform, and left as it was.
      {0.5f, "volAudio: 150", 0.5f, "1.5"},
      {0.5f, "volAudio: -05", 0.5f, "-0.0500000007"},
      {0.5f, "volAudio: 100", 1.0f, "1"},
  };
  std::string id = narrow(speakers);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    winsim::setAudioEndpointVolume(speakers, c.start);
    std::size_t from = winsim::calls().size();
    handleCommand(c.command + id);
    EXPECT_EQ(winsim::audioEndpoint(speakers).volume, c.level);
    EXPECT_EQ(levelsSet(from),
              std::vector<std::string>{"SetMasterVolumeLevelScalar(" + c.set + ",null)"});
  }
}

TEST_F(SourceVolume, DefaultVolumeFollowsTheFlowFieldAndIsNotClamped) {
  struct Case {
    std::string command;
    float output;
    float input;
  };
  const Case cases[] = {
      {"volDefAudio:0100", 1.0f, 0.5f},
      {"volDefAudio:1025", 1.0f, 0.25f},
      {"volDefAudio:2030", 1.0f, 0.3f},  // any flow but 0 is the input
      {"volDefAudio:0150", 1.0f, 0.3f},  // refused off the scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    handleCommand(c.command);
    EXPECT_EQ(winsim::audioEndpoint(speakers).volume, c.output);
    EXPECT_EQ(winsim::audioEndpoint(microphone).volume, c.input);
  }
  EXPECT_EQ(levelsSet().back(), "SetMasterVolumeLevelScalar(1.5,null)");
}

TEST_F(SourceVolume, MuteModesToggleMuteAndUnmute) {
  std::string id = narrow(speakers);
  struct Step {
    char mode;
    bool muted;
  };
  for (Step step : {Step{'0', true}, Step{'0', false}, Step{'1', true}, Step{'1', true},
                    Step{'2', false}, Step{'1', true}, Step{'x', false}}) {
    SCOPED_TRACE(step.mode);
    startLog();
    handleCommand(std::string("muteAudio: ") + step.mode + id);
    EXPECT_EQ(logLines(), std::vector<std::string>{"Muting audio with audio source id: " + id});
    EXPECT_EQ(winsim::audioEndpoint(speakers).muted, step.muted);
  }
}

TEST_F(SourceVolume, AFailedMuteReadCountsAsNotMuted) {
  winsim::setAudioEndpointMute(speakers, true);
  winsim::failNext(winsim::Call::GetMute);
  handleCommand("muteAudio: 0" + narrow(speakers));
  EXPECT_TRUE(winsim::audioEndpoint(speakers).muted);
  std::vector<std::string> calls = winsim::calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetMute(1,null)"), calls.end());
}

TEST_F(SourceVolume, AnUnknownIdLogsTheCodeSignedAndItsLow16Bits) {
  // A line feed that the peer appends is part of the id; winsim then refuses its form as Wine
  // does, while an unknown id of the platform's form is not found.
  const std::string appended = narrow(speakers) + "\n";
  const std::string unknown = narrow(endpointId(eRender, 99));
  struct Case {
    std::string command;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> invalid = {wrongId + "-2147024809", "Error:87", lookupFailure};
  const std::vector<std::string> notFound = {wrongId + "-2147023728", "Error:1168", lookupFailure};
  auto muteLine = [](const std::string& id) { return "Muting audio with audio source id: " + id; };
  const Case cases[] = {
      {"volAudio: 050" + appended, invalid},
      {"incVolAudio: 005" + unknown, notFound},
      {"muteAudio: 1" + unknown, {muteLine(unknown), notFound[0], notFound[1], notFound[2]}},
      {"muteAudio: 0" + appended, {muteLine(appended), invalid[0], invalid[1], invalid[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    startLog();
    handleCommand(c.command);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(logText(), expected);
  }
  EXPECT_EQ(winsim::audioEndpoint(speakers).volume, 0.5f);
  EXPECT_FALSE(winsim::audioEndpoint(speakers).muted);
}

TEST_F(SourceVolume, OtherLookupFailuresLogTheirLines) {
  std::string id = narrow(speakers);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string command;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no enumerator",
       [] { winsim::failNext(winsim::Call::CoCreateInstance); },
       "volAudio: 050" + id,
       {"Failed to retrieve device (1):-2147467259", "Error:16389", lookupFailure}},
      {"no endpoint volume",
       [this] { winsim::setAudioEndpointState(speakers, DEVICE_STATE_DISABLED); },
       "incVolAudio: 005" + id,
       {lookupFailure}},
      {"no default input",
       [this] { winsim::setDefaultAudioEndpoint(eCapture, u""); },
       "volDefAudio:1050",
       {lookupFailure}},
      {"no default output enumerator",
       [] { winsim::failNext(winsim::Call::CoCreateInstance); },
       "volDefAudio:0050",
       {lookupFailure}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    startLog();
    handleCommand(c.command);
    EXPECT_EQ(logLines(), c.lines);
  }
  EXPECT_EQ(winsim::audioEndpoint(microphone).volume, 0.5f);
  EXPECT_EQ(winsim::audioEndpoint(speakers).volume, 0.5f);
}

TEST_F(SourceVolume, EveryOperationLeavesComAsItFoundItAndReleasesWhatItGot) {
  std::string id = narrow(speakers);
  handleCommand("listWindowsSourceOut");  // leaves COM initialised twice, one endpoint volume
  const int initialised = winsim::comInitCount();
  const int live = winsim::liveComObjects();
  for (const std::string& command : std::vector<std::string>{
           "volAudio: 030" + id, "incVolAudio: 010" + id, "muteAudio: 0" + id, "muteAudio: 1" + id,
           "muteAudio: 2" + id, "volDefAudio:0070", "volDefAudio:1070", "volAudio: 030" + id + "x",
           "muteAudio: 1" + narrow(endpointId(eRender, 99))}) {
    SCOPED_TRACE(command);
    handleCommand(command);
    winsim::waitForAudioNotifications();  // the watcher's handlers make objects of their own
    EXPECT_EQ(winsim::comInitCount(), initialised);
    EXPECT_EQ(winsim::liveComObjects(), live);
  }
  winsim::failNext(winsim::Call::CoCreateInstance);
  handleCommand("volAudio: 030" + id);
  EXPECT_EQ(winsim::comInitCount(), initialised);
}

}  // namespace
