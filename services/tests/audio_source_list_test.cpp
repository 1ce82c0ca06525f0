#include <string>
#include <vector>

#include "audio_fixture.h"
#include "audio_volume_object.h"
#include "command_loop.h"
#include "command_table.h"

namespace {

const std::string noDefaultLine =
    "ERROR - No default audio device was found. Larkspindle may not run properly without ";

std::string element(bool isDefault, const std::string& name, const std::string& id,
                    const char* volume, bool muted) {
  return std::string("{\"isDefaultDevice\":") + (isDefault ? "true" : "false") +
         ",\"deviceName\":\"" + name + "\", \"deviceId\":\"" + id + "\", \"vol\":" + volume +
         ",\"ismuted\":" + (muted ? "true" : "false") + "}";
}

std::vector<std::string> ids(const AudioSourceList& sources) {
  std::vector<std::string> result;
  for (const auto& watcher : sources) result.push_back(watcher->getId());
  return result;
}

class SourceList : public AudioTest {};

TEST_F(SourceList, ListsTheActiveSourcesOfTheFlowWithTheDefaultMarked) {
  std::string speakers = narrow(addSource(eRender, u"Speakers", 1.0f));
  std::string microphone = narrow(addSource(eCapture, u"Microphone", 0.5f));
  std::string headset = narrow(addSource(eRender, u"Headset", 0.42f, true));
  std::string lineIn = narrow(addSource(eCapture, u"Line in"));
  // Not active: not listed.
  for (DWORD state : {DEVICE_STATE_DISABLED, DEVICE_STATE_UNPLUGGED, DEVICE_STATE_NOTPRESENT}) {
    std::u16string id = endpointId(eRender, 100 + static_cast<int>(state));
    winsim::addAudioEndpoint({id, eRender, u"Gone", state});
  }
  winsim::setDefaultAudioEndpoint(eRender, eConsole, endpointId(eRender, 3));

  // Through the command loop, as the peer sends it.
  commandClient->write("listWindowsSourceOut");
  startLog();
  EXPECT_TRUE(commandLoopStep());
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                "Incoming message: listWindowsSourceOut|", "Requested Audio Output sources",
                "Amount of devices: 2", "Collecting device number: 0",
                "Collecting device number: 1", "Found Audio output: " + speakers,
                "Found Audio output: " + headset, "Done returning audio source out objects"}));
  EXPECT_EQ(nextEvent(), "0101-[" + element(false, "Speakers", speakers, "1.000000", false) + "," +
                             element(true, "Headset", headset, "0.420000", true) + ",]\n");
  EXPECT_EQ(ids(outputSources), (std::vector<std::string>{speakers, headset}));
  EXPECT_TRUE(inputSources.empty());

  handleCommand("listWindowsSourceIn");
  EXPECT_EQ(nextEvent(), "0102-[" + element(true, "Microphone", microphone, "0.500000", false) +
                             "," + element(false, "Line in", lineIn, "1.000000", false) + ",]\n");
  EXPECT_EQ(outputSources.size(), 2u);
  EXPECT_EQ(inputSources.size(), 2u);
}

// The log, winsim's record of the event pipe's writes among its lines in the order they happened.
std::vector<std::string> logWithPipeWrites(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& line) {
    return line.rfind("winsim: ", 0) == 0 && line.rfind("winsim: WriteFile(", 0) != 0;
  });
  return lines;
}

TEST_F(SourceList, TheReplyIsWrittenBeforeTheIdsAreLogged) {
  struct Case {
    std::string command, code, requested, found, done;
    EDataFlow flow;
  };
  const Case cases[] = {
      {"listWindowsSourceOut", "0101-", "Requested Audio Output sources",
       "Found Audio output: ", "Done returning audio source out objects", eRender},
      {"listWindowsSourceIn", "0102-", "Requested Audio Input sources",
       "Found Audio input: ", "Done returning audio source in objects", eCapture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string first = narrow(addSource(c.flow, u"First"));
    std::string second = narrow(addSource(c.flow, u"Second"));
    commandClient->write(c.command);
    startLog();
    winsim::echoTrace(true);
    EXPECT_TRUE(commandLoopStep());
    winsim::echoTrace(false);
    std::vector<std::string> lines = logWithPipeWrites(logLines());
    std::string reply = nextEvent().value_or("");
    ASSERT_EQ(reply.rfind(c.code + "[{", 0), 0u) << reply;
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Incoming message: " + c.command + "|", c.requested,
                                        "Amount of devices: 2", "Collecting device number: 0",
                                        "Collecting device number: 1",
                                        "winsim: WriteFile(" + std::string(eventPipeName) + "," +
                                            std::to_string(reply.size()) + "," + c.code + ")",
                                        c.found + first, c.found + second, c.done}));
  }
}

TEST_F(SourceList, AFlowWithoutActiveSourcesAnswersAnEmptyListAndDropsItsOldWatchers) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  handleCommand("listWindowsSourceOut");
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 1);
  winsim::setAudioEndpointState(speakers, DEVICE_STATE_UNPLUGGED);

  startLog();
  handleCommand("listWindowsSourceOut");
  // With its only endpoint unplugged the flow has no default either.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Requested Audio Output sources", noDefaultLine,
                                                  "Amount of devices: 0",
                                                  "Done returning audio source out objects"}));
  std::vector<std::string> replies = messages();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1], "0101-[]\n");
  EXPECT_TRUE(outputSources.empty());
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 0);
}

TEST_F(SourceList, TheDefaultIsJudgedForTheConsoleRole) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  std::u16string headset = addSource(eRender, u"Headset");
  winsim::setDefaultAudioEndpoint(eRender, eConsole, u"");
  winsim::setDefaultAudioEndpoint(eRender, eCommunications, headset);
  winsim::setDefaultAudioEndpoint(eRender, eMultimedia, speakers);

  startLog();
  handleCommand("listWindowsSourceOut");
  std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], noDefaultLine);
  std::string reply = nextEvent().value_or("");
  EXPECT_EQ(reply.find("\"isDefaultDevice\":true"), std::string::npos) << reply;
  EXPECT_EQ(outputSources.size(), 2u);
}

TEST_F(SourceList, WithoutADefaultIdNoSourceIsTheDefault) {
  struct Case {
    winsim::Call call;  // fails once; the first GetId is the default endpoint's
    bool logged;        // the "ERROR - No default" line: only when there is no default endpoint
  };
  const Case cases[] = {{winsim::Call::GetDefaultAudioEndpoint, true},
                        {winsim::Call::GetId, false}};
  std::string speakers = narrow(addSource(eRender, u"Speakers"));
  std::string headset = narrow(addSource(eRender, u"Headset"));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    winsim::failNext(c.call);
    startLog();
    handleCommand("listWindowsSourceOut");
    std::vector<std::string> lines = {"Requested Audio Output sources",
                                      "Amount of devices: 2",
                                      "Collecting device number: 0",
                                      "Collecting device number: 1",
                                      "Found Audio output: " + speakers,
                                      "Found Audio output: " + headset,
                                      "Done returning audio source out objects"};
    if (c.logged) lines.insert(lines.begin() + 1, noDefaultLine);
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(nextEvent(), "0101-[" + element(false, "Speakers", speakers, "1.000000", false) +
                               "," + element(false, "Headset", headset, "1.000000", false) +
                               ",]\n");
  }
}

TEST_F(SourceList, NamesAreEscapedAsTitlesAreAndConvertedToTheOemCodePage) {
  // Quote, backslash and a tab; é is 0x82 in code page 437, the euro sign is not in it.
  std::string plain = narrow(addSource(eRender, u"Quote\"Back\\slash\tCaf\u00e9 \u20ac"));
  // The conversion's best fit makes quotes of curly quotes and control bytes of § and •.
  std::string fitted = narrow(addSource(eRender, u"\u201cStudio\u201d \u00a7 \u2022 \uff3c"));
  handleCommand("listWindowsSourceOut");
  EXPECT_EQ(
      nextEvent(),
      "0101-[" + element(true, "Quote\\\"Back\\\\slash\\u0009Caf\x82 ?", plain, "1.000000", false) +
          "," + element(false, "\\\"Studio\\\" \\u0015 \\u0007 \\\\", fitted, "1.000000", false) +
          ",]\n");
}

TEST_F(SourceList, NamesAreEscapedBeforeTheConversionToADoubleByteOemCodePage) {
  ASSERT_TRUE(winsim::setOemCodePage(932));
  // Katakana so and the kanji U+8868 end in the byte of a backslash, which stays single beside
  // the escaped quote; the yen sign fits to a backslash and is escaped; the fullwidth backslash
  // and the curly quote are characters of their own here.
  std::string id = narrow(addSource(eRender, u"\u30bd\"\u8868 \u00a5 \uff3c\u201c"));
  handleCommand("listWindowsSourceOut");
  const std::string name =
      "\x83\x5c"
      "\\\""
      "\x95\x5c"
      " \\\\ "
      "\x81\x5f\x81\x67";
  EXPECT_EQ(nextEvent(), "0101-[" + element(true, name, id, "1.000000", false) + ",]\n");
}

TEST_F(SourceList, ASourceThatCannotBeReadFullyKeepsItsStartingValues) {
  struct Case {
    winsim::Call call;
    std::string name;
    bool withId;
    const char* volume;
    bool muted;
    int callbacks;  // whether its watcher registered
    int times = 1;
  };
  const Case cases[] = {
      {winsim::Call::Item, "", false, "0.000000", false, 0},
      {winsim::Call::Activate, "Speakers", true, "0.000000", false, 0},
      {winsim::Call::OpenPropertyStore, "", true, "0.800000", true, 1},
      {winsim::Call::GetValue, "", true, "0.800000", true, 1},
      {winsim::Call::GetMasterVolumeLevelScalar, "Speakers", true, "0.000000", true, 1},
      {winsim::Call::GetMute, "Speakers", true, "0.800000", false, 1},
      // The default's id is read first: neither can be read.
      {winsim::Call::GetId, "Speakers", false, "0.800000", true, 1, 2},
  };
  std::u16string speakers = addSource(eRender, u"Speakers", 0.8f, true);
  std::string id = narrow(speakers);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    winsim::failNext(c.call, 0, c.times);
    handleCommand("listWindowsSourceOut");
    // Without its id a source is never the default.
    EXPECT_EQ(nextEvent(),
              "0101-[" + element(c.withId, c.name, c.withId ? id : "", c.volume, c.muted) + ",]\n");
    ASSERT_EQ(outputSources.size(), 1u);
    EXPECT_EQ(outputSources[0]->getId(), c.withId ? id : "");
    EXPECT_EQ(winsim::audioCallbackCount(speakers), c.callbacks);
    releaseAudioSources(outputSources);
  }
  EXPECT_EQ(winsim::liveComObjects(), 0);
}

TEST_F(SourceList, WithoutAnEnumeratorOrCollectionTheListIsEmpty) {
  struct Case {
    winsim::Call call;
    int times;
    std::vector<std::string> lines;
  };
  const std::string start = "Requested Audio Output sources";
  const std::string done = "Done returning audio source out objects";
  const Case cases[] = {
      // Both enumerators: the default lookup's and the enumeration's.
      {winsim::Call::CoCreateInstance, 2, {start, noDefaultLine, done}},
      {winsim::Call::EnumAudioEndpoints, 1, {start, done}},
      {winsim::Call::GetCount, 1, {start, "Amount of devices: 0", done}},
  };
  addSource(eRender, u"Speakers");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    winsim::failNext(c.call, 0, c.times);
    startLog();
    handleCommand("listWindowsSourceOut");
    EXPECT_EQ(logLines(), c.lines);
    EXPECT_EQ(nextEvent(), "0101-[]\n");
    EXPECT_TRUE(outputSources.empty());
  }
  EXPECT_EQ(winsim::liveComObjects(), 0);
}

TEST_F(SourceList, ASecondListingStopsEveryOldWatcherBeforeItRegistersANewOne) {
  addSource(eRender, u"Speakers");
  addSource(eRender, u"Headset");
  handleCommand("listWindowsSourceOut");
  std::size_t from = winsim::calls().size();
  handleCommand("listWindowsSourceOut");
  std::vector<std::string> calls = winsim::calls();
  std::vector<std::string> registrations;
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].find("ControlChangeNotify") != std::string::npos) {
      registrations.push_back(calls[i]);
    }
  }
  EXPECT_EQ(registrations, (std::vector<std::string>{
                               "UnregisterControlChangeNotify", "UnregisterControlChangeNotify",
                               "RegisterControlChangeNotify", "RegisterControlChangeNotify"}));
}

TEST_F(SourceList, OnlyTheWatchersKeepInterfacesAndComStaysInitialised) {
  addSource(eRender, u"Speakers");
  addSource(eRender, u"Headset");
  addSource(eCapture, u"Microphone");
  handleCommand("listWindowsSourceOut");
  // Two initialisations per listing, none undone: the watchers' interfaces were made here.
  EXPECT_EQ(winsim::comInitCount(), 2);
  EXPECT_EQ(winsim::liveComObjects(), 2);  // one endpoint volume per watcher
  handleCommand("listWindowsSourceIn");
  EXPECT_EQ(winsim::comInitCount(), 4);
  EXPECT_EQ(winsim::liveComObjects(), 3);
  releaseAudioSources(outputSources);
  releaseAudioSources(inputSources);
  EXPECT_EQ(winsim::liveComObjects(), 0);
}

}  // namespace
