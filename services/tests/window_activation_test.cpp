#include "window_activation.h"

#include "services_fixture.h"

class WindowActivation : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    winsim::addProcess(1, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
    winsim::addProcess(2, "\\Device\\HarddiskVolume2\\Media\\Player.exe");
    winsim::addProcess(3, "\\Device\\HarddiskVolume2\\caf\xE9.exe");
  }

  // COM is balanced on the thread and every COM object is released.
  void expectComClean() {
    EXPECT_EQ(winsim::comInitCount(), 0);
    EXPECT_EQ(winsim::liveComObjects(), 0);
    EXPECT_EQ(winsim::openHandleCount(), 0);
  }
};

TEST_F(WindowActivation, FocusesTheFirstMatchThroughUiAutomation) {
  // Added bottom first: the list goes doc, song, playlist.
  addTestWindow(u"playlist", 2);
  HWND player = addTestWindow(u"song", 2);
  addTestWindow(u"doc", 1);
  startLog();
  activateWindowByProcess("player.EXE");
  EXPECT_EQ(logText(), "Found process to activate: \\Device\\HarddiskVolume2\\Media\\Player.exe\n");
  EXPECT_EQ(winsim::uiaFocus(), player);
  EXPECT_EQ(winsim::calls(),
            (std::vector<std::string>{"CoInitialize", "GetWindowPlacement",
                                      "CoCreateInstance(CUIAutomation)", "ElementFromHandle",
                                      "SetFocus", "Release(IUIAutomationElement)",
                                      "Release(IUIAutomation)", "CoUninitialize"}));
  expectComClean();
}

TEST_F(WindowActivation, RestoresOnlyAMinimisedWindow) {
  HWND minimised = addTestWindow(u"m", 1, true, SW_SHOWMINIMIZED);
  activateWindowByProcess("editor");
  EXPECT_EQ(winsim::window(minimised).showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  std::vector<std::string> calls = winsim::calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[2], "ShowWindow(9)");

  winsim::reset();
  winsim::addProcess(1, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
  HWND maximised = addTestWindow(u"x", 1, true, SW_SHOWMAXIMIZED);
  activateWindowByProcess("editor");
  EXPECT_EQ(winsim::window(maximised).showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  for (const std::string& call : winsim::calls()) EXPECT_NE(call, "ShowWindow(9)");
  EXPECT_EQ(winsim::uiaFocus(), maximised);
}

TEST_F(WindowActivation, MatchingFoldsOnlyAsciiLetters) {
  struct Case {
    std::string partial;
    int focusedProcess;  // 0: none
  };
  const Case cases[] = {
      {"EDITOR", 1},        {"", 1},        {"HarddiskVolume", 1},
      {"CAF\xE9", 3},       {"caf\xC9", 0}, {"notepad.exe", 0},
      {"media\\player", 2},
  };
  for (const Case& c : cases) {
    winsim::reset();
    winsim::addProcess(1, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
    winsim::addProcess(2, "\\Device\\HarddiskVolume2\\Media\\Player.exe");
    winsim::addProcess(3, "\\Device\\HarddiskVolume2\\caf\xE9.exe");
    // Added bottom first, so that they are enumerated in the order of their processes.
    HWND windows[3];
    for (int process = 3; process >= 1; --process) {
      windows[process - 1] = addTestWindow(u"w", static_cast<DWORD>(process));
    }
    activateWindowByProcess(c.partial);
    HWND expected = c.focusedProcess == 0 ? nullptr : windows[c.focusedProcess - 1];
    EXPECT_EQ(winsim::uiaFocus(), expected) << c.partial;
    EXPECT_EQ(winsim::comInitCount(), 0) << c.partial;
  }
}

TEST_F(WindowActivation, UnreadableProcessesAndHiddenWindowsNeverMatch) {
  winsim::addProcess(4, "\\Device\\HarddiskVolume2\\Tools\\editor2.exe", /*openable=*/false);
  winsim::addProcess(5, "\\Device\\HarddiskVolume2\\" + std::string(240, 'e') + "editor.exe");
  HWND fallback = addTestWindow(u"doc", 1);  // at the bottom: the others come first
  addTestWindow(u"hidden", 1, false);
  addTestWindow(u"long", 5);  // 274 bytes: does not fit 260
  addTestWindow(u"admin", 4);
  startLog();
  activateWindowByProcess("editor");
  EXPECT_EQ(logLines().size(), 1u);
  EXPECT_EQ(winsim::uiaFocus(), fallback);
  expectComClean();
}

TEST_F(WindowActivation, APathOf259BytesCanMatch) {
  std::string path = "\\Device\\HarddiskVolume2\\" + std::string(225, 'x') + "target.exe";
  ASSERT_EQ(path.size(), 259u);
  winsim::addProcess(6, path);
  HWND window = addTestWindow(u"t", 6);
  activateWindowByProcess("target");
  EXPECT_EQ(winsim::uiaFocus(), window);
}

TEST_F(WindowActivation, AnUnreadablePlacementPassesToTheNextMatch) {
  HWND second = addTestWindow(u"b", 1);
  addTestWindow(u"a", 1);  // on top: tried first
  winsim::failNext(winsim::Call::GetWindowPlacement, ERROR_INVALID_WINDOW_HANDLE);
  startLog();
  activateWindowByProcess("editor");
  EXPECT_EQ(logLines().size(), 2u);  // a line for each match
  EXPECT_EQ(winsim::uiaFocus(), second);
  expectComClean();
}

TEST_F(WindowActivation, AUiAutomationFailureEndsTheSearch) {
  struct Case {
    const char* name;
    void (*arm)();
    std::vector<std::string> tail;  // the calls after GetWindowPlacement
  };
  const Case cases[] = {
      {"not registered",
       [] { winsim::setUiAutomationRegistered(false); },
       {"CoCreateInstance(CUIAutomation)", "CoUninitialize"}},
      {"no element",
       [] { winsim::failNext(winsim::Call::ElementFromHandle); },
       {"CoCreateInstance(CUIAutomation)", "ElementFromHandle", "Release(IUIAutomation)",
        "CoUninitialize"}},
      {"focus refused",
       [] { winsim::failNext(winsim::Call::SetFocus); },
       {"CoCreateInstance(CUIAutomation)", "ElementFromHandle", "SetFocus",
        "Release(IUIAutomationElement)", "Release(IUIAutomation)", "CoUninitialize"}},
  };
  for (const Case& c : cases) {
    winsim::reset();
    winsim::addProcess(1, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
    addTestWindow(u"a", 1);
    addTestWindow(u"b", 1);
    c.arm();
    activateWindowByProcess("editor");
    std::vector<std::string> calls = winsim::calls();
    std::vector<std::string> expected = {"CoInitialize", "GetWindowPlacement"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(calls, expected) << c.name;  // the second window is not tried
    EXPECT_EQ(winsim::uiaFocus(), nullptr) << c.name;
    expectComClean();
  }
}

TEST_F(WindowActivation, NoMatchStillBalancesCom) {
  addTestWindow(u"a", 1);
  activateWindowByProcess("nothing");
  EXPECT_EQ(winsim::calls(), (std::vector<std::string>{"CoInitialize", "CoUninitialize"}));
  expectComClean();
}
