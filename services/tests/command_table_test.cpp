#include "command_table.h"

#include <string_view>

#include "event_pipe.h"
#include "services_fixture.h"

class CommandTable : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    connectPeer();
  }
};

TEST_F(CommandTable, MouseLocationIsReportedInPlainDecimal) {
  winsim::setScreen({-1920, 0, 1920, 1080});
  winsim::setCursor({-1200, 300});
  handleCommand("requestMouseLocation");
  EXPECT_EQ(nextEvent(), "0103--1200x300\n");
}

TEST_F(CommandTable, AnUnreadableMouseLocationIsReportedAsOrigin) {
  winsim::setCursor({640, 480});
  winsim::failNext(winsim::Call::GetCursorPos);
  handleCommand("requestMouseLocation");
  EXPECT_EQ(nextEvent(), "0103-0x0\n");
}

TEST_F(CommandTable, ClickFieldsAreLoggedAndParsed) {
  winsim::setScreen({-1920, -1080, 1920, 1080});
  winsim::setCursor({5, 6});
  startLog();
  handleCommand("clickMouse:***100**-20010trailing");
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"ClickMouse: ***100**-20010trailing", "Click Location X: 100",
                                      "Click Location Y: -200"}));
  std::vector<POINT> moves = winsim::setCursorPosCalls();
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].x, 100);
  EXPECT_EQ(moves[0].y, -200);
  EXPECT_EQ(moves[2].x, 5);
  EXPECT_EQ(moves[2].y, 6);
  ASSERT_EQ(winsim::sendInputCalls().size(), 1u);
  EXPECT_EQ(winsim::sendInputCalls()[0].inputs[0].mi.dwFlags, 0x6u);
}

TEST_F(CommandTable, AsterisksBetweenDigitsAreRemoved) {
  startLog();
  handleCommand("clickMouse:1*2*3*****4531");  // x 123, y 45, right click where the cursor is
  EXPECT_EQ(logLines()[1], "Click Location X: 123");
  EXPECT_TRUE(winsim::setCursorPosCalls().empty());
  ASSERT_EQ(winsim::sendInputCalls().size(), 1u);
  EXPECT_EQ(winsim::sendInputCalls()[0].inputs[0].mi.dwFlags, 0x18u);
}

TEST_F(CommandTable, FieldsCountFromTheStartOfTheText) {
  // One byte in front of the word: every field starts one byte early, so the mode is the blank
  // (unmute) and the id takes in the mode byte.
  startLog();
  handleCommand("xmuteAudio: 1id");
  EXPECT_EQ(logLines().front(), "Muting audio with audio source id: 1id");
}

TEST_F(CommandTable, MuteTakesTheModeByteAndTheIdToTheEnd) {
  startLog();
  handleCommand("muteAudio: 1{0.0.1.00000000}.{id} \n");
  EXPECT_EQ(logText().rfind("Muting audio with audio source id: {0.0.1.00000000}.{id} \n\n", 0),
            0u);
  startLog();
  handleCommand("muteAudio: 2");
  EXPECT_EQ(logLines().front(), "Muting audio with audio source id: ");
}

TEST_F(CommandTable, SourceListsAnswerWithTheirCodes) {
  startLog();
  handleCommand("listWindowsSourceOut");
  handleCommand("listWindowsSourceIn");
  const std::string noDefault =
      "ERROR - No default audio device was found. Larkspindle may not run properly without ";
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                "Requested Audio Output sources", noDefault, "Amount of devices: 0",
                "Done returning audio source out objects", "Requested Audio Input sources",
                noDefault, "Amount of devices: 0", "Done returning audio source in objects"}));
  EXPECT_EQ(nextEvent(), "0101-[]\n");
  EXPECT_EQ(nextEvent(), "0102-[]\n");
}

TEST_F(CommandTable, ProcessListAnswersWith0104) {
  winsim::addProcess(7, "\\Device\\HarddiskVolume2\\a.exe");
  addTestWindow(u"A", 7);
  handleCommand("listSystemProcesses");
  EXPECT_EQ(nextEvent(),
            "0104-[{\"event\":\"app\",\"process\":\"\\\\Device\\\\HarddiskVolume2\\\\a.exe\","
            "\"title\":\"A\"},]\n");
}

TEST_F(CommandTable, WellFormedCommandsLogNoMalformedLine) {
  const char* commands[] = {"volDefAudio:1050", "volDefAudio:0100",     "volAudio: 050{id}",
                            "volAudio: 5ab",    "incVolAudio: -05{id}", "incVolAudio: +07",
                            "activateWindow:"};
  startLog();
  for (const char* command : commands) handleCommand(command);
  // No source exists: each audio operation logs its own lookup failure, and nothing else.
  const std::string lookupFailure =
      "Could not retrieve the audio device. It may be in use or the id does not exist.";
  const std::vector<std::string> wrongId = {
      "Could not retrieve audio device, could be wrong id. Please update the action and "
      "reconnect it to a proper audio device:-2147024809",
      "Error:87", lookupFailure};
  std::vector<std::string> expected = {lookupFailure, lookupFailure};  // the two defaults
  for (int command = 0; command < 4; ++command) {  // the four source ids, empty ones too
    expected.insert(expected.end(), wrongId.begin(), wrongId.end());
  }
  expected.push_back("Activating window with partial: ");
  EXPECT_EQ(logLines(), expected);
}

TEST_F(CommandTable, MalformedCommandsRunNothingAndLogOneLine) {
  struct Case {
    const char* text;
    const char* word;
  };
  const Case cases[] = {
      {"muteAudio:", "muteAudio:"},          // no mode byte
      {"muteAudio: ", "muteAudio:"},         // the mode's offset is past the end
      {"volDefAudio:", "volDefAudio:"},      // no flow
      {"volDefAudio:1", "volDefAudio:"},     // no volume
      {"volDefAudio:x050", "volDefAudio:"},  // flow without a digit
      {"volDefAudio:1abc", "volDefAudio:"},  // volume without a digit
      {"volAudio: 05", "volAudio:"},         // the id's offset is past the end
      {"volAudio: abc{id}", "volAudio:"},    // volume without a digit
      {"volAudio:", "volAudio:"},            // nothing at all
      {"incVolAudio: -0", "incVolAudio:"},   // the id's offset is past the end
      {"incVolAudio: - 5{id}", "incVolAudio:"},
      {"clickMouse:", "clickMouse:"},
      {"clickMouse:***100***2001", "clickMouse:"},    // no move flag
      {"clickMouse:******000200 10", "clickMouse:"},  // x without a digit
      {"clickMouse:***100******10", "clickMouse:"},   // y without a digit
      {"clickMouse:***100***200x0", "clickMouse:"},   // click type without a digit
      {"clickMouse:***100***2001-", "clickMouse:"},   // move flag without a digit
  };
  for (const Case& c : cases) {
    startLog();
    handleCommand(c.text);
    EXPECT_EQ(logText(), std::string("Malformed command ignored: ") + c.word + "\n") << c.text;
  }
  EXPECT_TRUE(winsim::setCursorPosCalls().empty());
  EXPECT_TRUE(winsim::sendInputCalls().empty());
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(CommandTable, TheFirstWordInTableOrderWins) {
  // "requestMouseLocation" comes before "clickMouse:" and "activateWindow:" in the table.
  startLog();
  handleCommand("activateWindow:requestMouseLocation");
  handleCommand("clickMouse:***100***20010requestMouseLocation");
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(nextEvent(), "0103-0x0\n");
  EXPECT_EQ(nextEvent(), "0103-0x0\n");
  EXPECT_TRUE(winsim::sendInputCalls().empty());
}

TEST_F(CommandTable, TextsWithoutAWordDoNothing) {
  startLog();
  handleCommand("hello");
  handleCommand("");
  handleCommand("ForceClose");
  handleCommand("clickMouse");  // the word includes its colon
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(nextEvent(), std::nullopt);
}
