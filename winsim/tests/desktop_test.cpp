#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "measured_under_wine.h"
#include "winsim/control.h"

namespace {

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }

  static HWND add(std::u16string title, DWORD processId = 1, UINT showCmd = SW_SHOWNORMAL,
                  bool visible = true) {
    winsim::Window window;
    window.title = std::move(title);
    window.processId = processId;
    window.showCmd = showCmd;
    window.visible = visible;
    return winsim::addWindow(window);
  }

  static std::vector<HWND> enumerate(std::size_t stopAfter = 100) {
    struct Walk {
      std::vector<HWND> seen;
      std::size_t stopAfter;
    } walk{{}, stopAfter};
    EXPECT_TRUE(EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
          auto* w = reinterpret_cast<Walk*>(context);
          w->seen.push_back(window);
          return w->seen.size() < w->stopAfter ? TRUE : FALSE;
        },
        reinterpret_cast<LPARAM>(&walk)));
    return walk.seen;
  }
};

TEST_F(Desktop, EnumWindowsGoesTopFirstSkipsDestroyedAndStopsOnFalse) {
  HWND a = add(u"a");
  HWND b = add(u"b", 1, SW_SHOWNORMAL, false);
  HWND c = add(u"c");
  HWND d = add(u"d");
  winsim::destroyWindow(c);
  EXPECT_EQ(enumerate(), (std::vector<HWND>{d, b, a}));
  EXPECT_EQ(enumerate(2), (std::vector<HWND>{d, b}));
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(b));
  EXPECT_FALSE(IsWindowVisible(c));
}

// Twin: services/e2e/platform_test.cpp, Windows.EnumWindowsGoesInZOrderTopFirst.
TEST_F(Desktop, ZOrderFollowsCreationAndShowWindowAsUnderWine) {
  std::vector<HWND> windows;  // A, B, C, D
  for (const measured::ZOrderStep& step : measured::zOrder()) {
    HWND window = step.window - 'A' < static_cast<int>(windows.size())
                      ? windows[static_cast<std::size_t>(step.window - 'A')]
                      : nullptr;
    switch (step.action) {
      case measured::WindowAction::Create:
      case measured::WindowAction::CreateHidden:
        windows.push_back(
            add(u"w", 1, SW_SHOWNORMAL, step.action == measured::WindowAction::Create));
        break;
      case measured::WindowAction::Show:
        ShowWindow(window, step.command);
        break;
      case measured::WindowAction::Destroy:
        winsim::destroyWindow(window);
        break;
    }
    std::string order;
    for (HWND listed : enumerate()) {
      auto at = std::find(windows.begin(), windows.end(), listed);
      if (at != windows.end()) order += static_cast<char>('A' + (at - windows.begin()));
    }
    EXPECT_EQ(order, step.order) << "after a step on " << step.window;
  }
}

TEST_F(Desktop, EnumWindowsCallbackMayQueryTheDesktop) {
  add(u"first", 7);
  add(u"second", 8);
  std::vector<std::u16string> titles;
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        WCHAR text[32];
        int length = GetWindowTextW(window, text, 32);
        reinterpret_cast<std::vector<std::u16string>*>(context)->emplace_back(text, length);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&titles));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"second", u"first"}));
}

TEST_F(Desktop, WindowTextIsCutToTheBufferWithAZeroUnit) {
  HWND window = add(u"Gr\u00fc\u00dfe \U0001F600");  // 8 units: a surrogate pair at the end
  struct Case {
    int maxCount;
    int copied;
    std::u16string text;
  };
  for (const Case& c : std::vector<Case>{{100, 8, u"Gr\u00fc\u00dfe \U0001F600"},
                                         {9, 8, u"Gr\u00fc\u00dfe \U0001F600"},
                                         {8, 7, u"Gr\u00fc\u00dfe \xD83D"},
                                         {3, 2, u"Gr"},
                                         {1, 0, u""}}) {
    std::u16string buffer(static_cast<std::size_t>(c.maxCount), u'#');
    EXPECT_EQ(GetWindowTextW(window, buffer.data(), c.maxCount), c.copied) << c.maxCount;
    EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(c.copied)), c.text) << c.maxCount;
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.copied)], u'\0') << c.maxCount;
  }
  WCHAR untouched = u'#';
  EXPECT_EQ(GetWindowTextW(window, &untouched, 0), 0);
  EXPECT_EQ(untouched, u'#');
}

TEST_F(Desktop, TextLengthCountsAnsiBytesOrWhatTheWindowReports) {
  HWND plain = add(u"Gr\u00fc\u00dfe");
  EXPECT_EQ(GetWindowTextLengthA(plain), 5);
  winsim::setWindowTitle(plain, u"longer title");
  EXPECT_EQ(GetWindowTextLengthA(plain), 12);
  winsim::Window growing;
  growing.title = u"abcdefgh";
  growing.reportedTitleLength = 3;
  EXPECT_EQ(GetWindowTextLengthA(winsim::addWindow(growing)), 3);
}

TEST_F(Desktop, QueriesOfAGoneWindowFailWithInvalidWindowHandle) {
  HWND gone = add(u"gone", 42);
  winsim::setForegroundWindow(gone);
  winsim::destroyWindow(gone);
  HWND never = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
  for (HWND window : {gone, never, static_cast<HWND>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowTextLengthA(window), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    WCHAR text[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetWindowTextW(window, text, 4), 0);
    EXPECT_EQ(text[0], u'\0');
    DWORD pid = 99;
    EXPECT_EQ(GetWindowThreadProcessId(window, &pid), 0u);
    EXPECT_EQ(pid, 0u);
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
    SetLastError(0);
    EXPECT_FALSE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(ShowWindow(window, SW_RESTORE));
  }
  EXPECT_EQ(GetForegroundWindow(), nullptr);  // the foreground window went with it
}

TEST_F(Desktop, WindowsTellTheirProcessAndADistinctThread) {
  HWND a = add(u"a", 10);
  HWND b = add(u"b", 20);
  DWORD pidA = 0;
  DWORD pidB = 0;
  DWORD threadA = GetWindowThreadProcessId(a, &pidA);
  DWORD threadB = GetWindowThreadProcessId(b, &pidB);
  EXPECT_EQ(pidA, 10u);
  EXPECT_EQ(pidB, 20u);
  EXPECT_NE(threadA, 0u);
  EXPECT_NE(threadA, threadB);
  EXPECT_EQ(GetWindowThreadProcessId(a, nullptr), threadA);
}

TEST_F(Desktop, ForegroundWindowIsWhatWasSet) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  HWND a = add(u"a");
  winsim::setForegroundWindow(a);
  EXPECT_EQ(GetForegroundWindow(), a);
  winsim::setForegroundWindow(nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(Desktop, ShowWindowChangesThePlacementAndTellsFormerVisibility) {
  struct Case {
    UINT before;
    bool visible;
    int command;
    UINT after;
    bool visibleAfter;
  };
  std::vector<Case> cases = {
      {SW_SHOWMINIMIZED, true, SW_RESTORE, SW_SHOWNORMAL, true},
      {SW_SHOWMAXIMIZED, true, SW_RESTORE, SW_SHOWNORMAL, true},
      {SW_SHOWNORMAL, true, SW_MINIMIZE, SW_SHOWMINIMIZED, true},
      {SW_SHOWNORMAL, false, SW_SHOWMINIMIZED, SW_SHOWMINIMIZED, true},
      {SW_SHOWNORMAL, true, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED, true},
      {SW_SHOWMINIMIZED, true, SW_HIDE, SW_SHOWMINIMIZED, false},
      {SW_SHOWMINIMIZED, false, SW_SHOW, SW_SHOWMINIMIZED, true},
  };
  for (const Case& c : cases) {
    HWND window = add(u"w", 1, c.before, c.visible);
    SCOPED_TRACE("from " + std::to_string(c.before) + " with " + std::to_string(c.command));
    EXPECT_EQ(ShowWindow(window, c.command), c.visible ? TRUE : FALSE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(WINDOWPLACEMENT);
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.showCmd, c.after);
    EXPECT_EQ(winsim::window(window).visible, c.visibleAfter);
  }
}

// Twin: services/e2e/platform_test.cpp, Windows.GetWindowPlacementTakesAnyLengthAndSetsIt.
TEST_F(Desktop, GetWindowPlacementTakesAnyLengthAndSetsIt) {
  HWND normal = add(u"normal");
  HWND minimised = add(u"minimised", 1, SW_SHOWMINIMIZED);
  for (UINT length : measured::placementLengths) {
    for (auto [window, showCmd] :
         {std::pair{normal, SW_SHOWNORMAL}, std::pair{minimised, SW_SHOWMINIMIZED}}) {
      WINDOWPLACEMENT placement{};
      placement.length = length;
      SetLastError(0xbeef);
      EXPECT_TRUE(GetWindowPlacement(window, &placement)) << length;
      EXPECT_EQ(GetLastError(), 0xbeefu) << length;
      EXPECT_EQ(placement.length, 44u) << length;
      EXPECT_EQ(placement.showCmd, static_cast<UINT>(showCmd)) << length;
    }
  }
}

TEST_F(Desktop, PlacementAndShowWindowAreTraced) {
  HWND window = add(u"w", 1, SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(WINDOWPLACEMENT);
  ASSERT_TRUE(GetWindowPlacement(window, &placement));
  ShowWindow(window, SW_RESTORE);
  EXPECT_EQ(winsim::calls(), (std::vector<std::string>{"GetWindowPlacement", "ShowWindow(9)"}));
  EXPECT_EQ(sizeof(WINDOWPLACEMENT), 44u);
}

TEST_F(Desktop, OpenProcessRefusesUnknownAndProtectedProcesses) {
  winsim::addProcess(10, "\\Device\\HarddiskVolume2\\Tools\\editor.exe");
  winsim::addProcess(20, "\\Device\\HarddiskVolume2\\System\\guard.exe", false);
  struct Case {
    DWORD pid;
    DWORD error;
  };
  for (const Case& c : std::vector<Case>{{0, ERROR_INVALID_PARAMETER},
                                         {30, ERROR_INVALID_PARAMETER},
                                         {20, ERROR_ACCESS_DENIED}}) {
    SetLastError(0);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, c.pid), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.pid;
  }
  EXPECT_EQ(winsim::openHandleCount(), 0);

  HANDLE first = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 10);
  HANDLE second = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 10);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(winsim::openHandleCount(), 2);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(winsim::openHandleCount(), 1);
  EXPECT_FALSE(CloseHandle(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(winsim::openHandleCount(), 0);
}

TEST_F(Desktop, ImagePathNeedsRoomForItsZero) {
  const std::string path = "\\Device\\HarddiskVolume2\\Tools\\editor.exe";
  winsim::addProcess(10, path);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 10);
  const DWORD length = static_cast<DWORD>(path.size());
  std::string buffer(260, '#');
  EXPECT_EQ(K32GetProcessImageFileNameA(process, buffer.data(), 260), length);
  EXPECT_EQ(buffer.c_str(), path);
  EXPECT_EQ(K32GetProcessImageFileNameA(process, buffer.data(), length + 1), length);
  SetLastError(0);
  EXPECT_EQ(K32GetProcessImageFileNameA(process, buffer.data(), length), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // The handle outlives the process and still names its image.
  winsim::removeProcess(10);
  EXPECT_EQ(K32GetProcessImageFileNameA(process, buffer.data(), 260), length);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 10), nullptr);
  CloseHandle(process);
  EXPECT_EQ(K32GetProcessImageFileNameA(process, buffer.data(), 260), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Desktop, ImagePathNeedsQueryAccess) {
  winsim::addProcess(10, "\\Device\\HarddiskVolume2\\a.exe");
  HANDLE readOnly = OpenProcess(PROCESS_VM_READ, FALSE, 10);
  char buffer[64];
  EXPECT_EQ(K32GetProcessImageFileNameA(readOnly, buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(readOnly);
}

}  // namespace
