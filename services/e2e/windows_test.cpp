// "listSystemProcesses" and "activateWindow:" against windows of the peer's own.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peer/test_window.h"
#include "peer/text.h"
#include "services_fixture.h"

namespace lark::e2e {
namespace {

using peer::TestWindow;

class WindowsTest : public ServicesTest {
 protected:
  std::string listWindows() {
    send("listSystemProcesses");
    return reply("0104-");
  }

  peer::UiThread ui_;
};

TEST_F(WindowsTest, ListsEachVisibleWindowOnceWithItsTitleEscaped) {
  const std::vector<std::wstring> titles = {
      L"plain title",
      L"say \"hi\"",
      L"ends in a backslash\\",
      L"backslash before quote \\\"",
      L"Fen\u00eatre \u00e9t\u00e9 \u65e5\u672c \u03a9\u03bc\u03ad\u03b3\u03b1",
      L"tab\there \x01 and \x10",
      L"",
  };
  std::vector<std::unique_ptr<TestWindow>> windows;
  for (const auto& title : titles) windows.push_back(std::make_unique<TestWindow>(ui_, title));
  // Minimised windows keep their visible style and are listed.
  TestWindow minimised(ui_, L"minimised window");
  minimised.minimize();
  TestWindow hidden(ui_, L"hidden window", RECT{10, 10, 200, 100}, TestWindow::Show::kHidden);

  const std::string payload = listWindows();
  ASSERT_EQ(payload.rfind("0104-[", 0), 0u) << payload;
  ASSERT_GE(payload.size(), 9u);
  EXPECT_EQ(payload.substr(payload.size() - 3), ",]\n") << "the last element keeps its comma";
  for (const auto& title : titles) {
    EXPECT_EQ(occurrences(payload, windowElement(title) + ","), 1u) << windowElement(title);
  }
  EXPECT_EQ(occurrences(payload, windowElement(L"minimised window") + ","), 1u);
  EXPECT_EQ(occurrences(payload, "hidden window"), 0u);
  const std::string ownProcess = R"("process":")" + peer::jsonEscaped(peer::ownImagePath()) + "\"";
  EXPECT_EQ(occurrences(payload, ownProcess), titles.size() + 1) << payload;

  EXPECT_EQ(listWindows(), payload) << "nothing changed between two listings";
  settle();
  EXPECT_EQ(services_.out().count("Creating list of current processes"), 2u);
  EXPECT_EQ(services_.out().count("Windows enumed"), 2u);
  EXPECT_EQ(services_.out().count("Processing (file path): " + peer::ownImagePath()),
            2 * (titles.size() + 1));
}

// The twin of the host test WindowList.ElementsFollowTheZOrder.
TEST_F(WindowsTest, ElementsFollowTheZOrder) {
  TestWindow a(ui_, L"z-order A");
  TestWindow b(ui_, L"z-order B");
  TestWindow c(ui_, L"z-order C");
  auto order = [&] {
    const std::string payload = listWindows();
    std::vector<std::pair<size_t, char>> found;
    for (char name : {'A', 'B', 'C'}) {
      found.emplace_back(payload.find(windowElement(std::wstring(L"z-order ") + wchar_t(name))),
                         name);
    }
    std::sort(found.begin(), found.end());
    std::string names;
    for (const auto& [at, name] : found) names += at == std::string::npos ? '?' : name;
    return names;
  };
  EXPECT_EQ(order(), "CBA");
  b.minimize();
  EXPECT_EQ(order(), "CBA") << "minimising does not reorder";
  b.show(SW_RESTORE);
  EXPECT_EQ(order(), "BCA");
  a.show(SW_SHOWMAXIMIZED);
  EXPECT_EQ(order(), "ABC");
}

class ActivateTest : public WindowsTest {
 protected:
  // The partial text: this program's file name, ASCII letters in the other case.
  static std::string ownNameOtherCase() {
    std::string name = peer::ownExeName();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
};

TEST_F(ActivateTest, RestoresTheMinimisedWindowOfTheMatchingProcess) {
  TestWindow window(ui_, L"activate me");
  window.minimize();
  ASSERT_TRUE(window.isIconic());

  const std::string partial = ownNameOtherCase();
  send("activateWindow:" + partial);
  EXPECT_TRUE(peer::waitUntil([&] { return !window.isIconic(); }, kReplyTimeout))
      << "the window is still minimised";
  settle();
  EXPECT_EQ(services_.out().count("Activating window with partial: " + partial), 1u);
  EXPECT_EQ(services_.out().count("Found process to activate: " + peer::ownImagePath()), 1u);
  EXPECT_TRUE(repliesReceived().empty()) << "activation has no reply";
}

TEST_F(ActivateTest, LeavesANormalWindowWhereItIs) {
  const RECT frame{120, 130, 520, 430};
  TestWindow window(ui_, L"normal window", frame);
  send("activateWindow:" + ownNameOtherCase());
  settle();
  EXPECT_EQ(services_.out().count("Found process to activate: " + peer::ownImagePath()), 1u);
  RECT now{};
  GetWindowRect(window.hwnd(), &now);
  EXPECT_FALSE(window.isIconic());
  EXPECT_EQ(std::vector<LONG>({now.left, now.top, now.right, now.bottom}),
            std::vector<LONG>({frame.left, frame.top, frame.right, frame.bottom}));
}

TEST_F(ActivateTest, NoMatchLeavesTheWindowMinimised) {
  TestWindow window(ui_, L"stay down");
  window.minimize();
  send("activateWindow:no-such-program-here.exe");
  settle();
  EXPECT_TRUE(window.isIconic());
  EXPECT_EQ(services_.out().count("Activating window with partial: no-such-program-here.exe"), 1u);
  for (const auto& line : services_.out().lines()) {
    EXPECT_NE(line.rfind("Found process to activate: ", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace lark::e2e
