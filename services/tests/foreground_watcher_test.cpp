#include "foreground_watcher.h"

#include "event_pipe.h"
#include "services_fixture.h"

class ForegroundWatcher : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    connectPeer();
    winsim::addProcess(10, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
    winsim::addProcess(20, "\\Device\\HarddiskVolume2\\player.exe");
  }

  void pass() { watchForegroundPass(state, eventPipe); }

  static std::string event(const std::string& process, const std::string& title) {
    return "0001-{\"event\":\"applicationChange\",\"process\":\"" + process + "\",\"title\":\"" +
           title + "\",\"debug\":\"1\"}\n";
  }

  ForegroundState state;
  const std::string editor = "\\\\Device\\\\HarddiskVolume2\\\\Tools\\\\editor.exe";
  const std::string player = "\\\\Device\\\\HarddiskVolume2\\\\player.exe";
};

TEST_F(ForegroundWatcher, ReportsEachChangeOfProcessOrTitleOnce) {
  HWND doc = addTestWindow(u"doc", 10);
  HWND other = addTestWindow(u"notes", 10);
  HWND twin = addTestWindow(u"notes", 10);
  HWND song = addTestWindow(u"song", 20);

  winsim::setForegroundWindow(doc);
  pass();  // the first pass always reports
  EXPECT_EQ(nextEvent(), event(editor, "doc"));
  pass();
  EXPECT_EQ(nextEvent(), std::nullopt);

  winsim::setForegroundWindow(other);  // same process, other title
  pass();
  EXPECT_EQ(nextEvent(), event(editor, "notes"));
  winsim::setForegroundWindow(twin);  // same process, same title: no change
  pass();
  EXPECT_EQ(nextEvent(), std::nullopt);

  winsim::setForegroundWindow(song);
  pass();
  EXPECT_EQ(nextEvent(), event(player, "song"));
  winsim::setWindowTitle(song, u"next song");
  pass();
  EXPECT_EQ(nextEvent(), event(player, "next song"));
}

TEST_F(ForegroundWatcher, ANewProcessOfTheSameProgramIsAChange) {
  winsim::addProcess(11, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
  winsim::setForegroundWindow(addTestWindow(u"doc", 10));
  pass();
  winsim::setForegroundWindow(addTestWindow(u"doc", 11));
  pass();
  EXPECT_EQ(nextEvent(), event(editor, "doc"));
  EXPECT_EQ(nextEvent(), event(editor, "doc"));
}

TEST_F(ForegroundWatcher, SendsEscapedCopiesAndComparesTheTitleAsRead) {
  winsim::setForegroundWindow(addTestWindow(u"a \"b\" \\c\x01", 10));
  pass();
  EXPECT_EQ(nextEvent(), event(editor, "a \\\"b\\\" \\\\c\\u0001"));
  EXPECT_EQ(state.lastTitle, "a \"b\" \\c\x01");
  pass();
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(ForegroundWatcher, WithoutAForegroundWindowThePassIsSkipped) {
  HWND doc = addTestWindow(u"doc", 10);
  winsim::setForegroundWindow(doc);
  pass();
  EXPECT_EQ(nextEvent(), event(editor, "doc"));
  winsim::setForegroundWindow(nullptr);
  pass();
  EXPECT_EQ(nextEvent(), std::nullopt);
  EXPECT_EQ(state.lastProcessId, std::optional<DWORD>(10));
  EXPECT_EQ(state.lastTitle, "doc");
  winsim::setForegroundWindow(doc);  // back to the same window: nothing changed
  pass();
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(ForegroundWatcher, AnUnreadablePathIsSentEmptyAndLostEventsAreNotRepeated) {
  winsim::addProcess(30, "\\Device\\X\\admin.exe", /*openable=*/false);
  winsim::setForegroundWindow(addTestWindow(u"admin", 30));
  pass();
  EXPECT_EQ(nextEvent(), event("", "admin"));
  EXPECT_EQ(winsim::openHandleCount(), 0);

  winsim::setForegroundWindow(addTestWindow(u"doc", 10));
  winsim::failNext(winsim::Call::WriteFile, ERROR_NO_DATA);
  pass();  // the event is lost
  pass();
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(ForegroundWatcher, LogsNothing) {
  winsim::setForegroundWindow(addTestWindow(u"doc", 10));
  startLog();
  pass();
  EXPECT_EQ(logText(), "");
}
