// "requestMouseLocation" and "clickMouse:", watched through a low-level mouse hook and a
// window of the peer under the click target.
#include <algorithm>
#include <string>
#include <vector>

#include "peer/cursor.h"
#include "peer/mouse_hook.h"
#include "peer/test_window.h"
#include "services_fixture.h"

namespace lark::e2e {
namespace {

using peer::ButtonEvent;

// The cursor stands here before each click; the target window lies elsewhere.
constexpr POINT kHome{700, 550};
constexpr RECT kTargetFrame{200, 150, 500, 350};

std::string location(POINT p) { return std::to_string(p.x) + "x" + std::to_string(p.y); }

POINT clampedToScreen(POINT p) {
  const LONG right = GetSystemMetrics(SM_CXSCREEN) - 1;
  const LONG bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
  return {std::clamp(p.x, 0L, right), std::clamp(p.y, 0L, bottom)};
}

std::vector<std::string> described(const std::vector<ButtonEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(peer::describe(e));
  return out;
}

class MouseTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_TRUE(hook_.installed());
    ASSERT_NE(target_.hwnd(), nullptr);
    ASSERT_TRUE(peer::placeCursor(kHome));
    ASSERT_TRUE(hook_.flush(kReplyTimeout));
    hook_.clear();
  }

  // Returns once the services process has handled what was sent and its input has come
  // through the hook.
  void settleInput() {
    settle();
    ASSERT_TRUE(hook_.flush(kReplyTimeout)) << "the hook saw no marker";
  }

  peer::UiThread ui_;
  peer::MouseHook hook_{ui_};
  peer::TestWindow target_{ui_, L"click target", kTargetFrame};
};

TEST_F(MouseTest, LocationIsWhereThePeerPutTheCursor) {
  for (const POINT p : {POINT{123, 321}, POINT{0, 0}, POINT{1, 767}, POINT{-40, 9000}}) {
    SetCursorPos(p.x, p.y);
    // Off-screen positions are clamped by the system; the reply tells what it holds.
    const POINT held = peer::cursorPos();
    EXPECT_EQ(location(held), location(clampedToScreen(p)));
    send("requestMouseLocation");
    EXPECT_EQ(reply("0103-"), "0103-" + location(held) + "\n") << location(p);
  }
}

struct ClickCase {
  const char* name;
  std::string x, y, type, move;  // the fields as the command carries them
  POINT expectedAt;              // where the buttons go down
  std::vector<UINT> buttons;     // the button messages, in order
};

std::string clickCommand(const ClickCase& c) { return "clickMouse:" + c.x + c.y + c.type + c.move; }

std::vector<ClickCase> clickCases() {
  const std::vector<UINT> left = {WM_LBUTTONDOWN, WM_LBUTTONUP};
  const std::vector<UINT> twice = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
  return {
      {"Left", "***300", "***250", "1", "0", {300, 250}, left},
      {"Double", "***300", "***250", "9", "0", {300, 250}, twice},
      {"Middle", "***310", "***260", "2", "0", {310, 260}, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
      {"Right", "***320", "***270", "3", "0", {320, 270}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {"AsterisksBetweenDigits", "3*0*1*", "*2*5*1", "1", "0", {301, 251}, left},
      {"NoClickType0", "***300", "***250", "0", "0", {300, 250}, {}},
      {"NoClickType4", "***300", "***250", "4", "0", {300, 250}, {}},
      {"WhereTheCursorIs", "***300", "***250", "1", "1", kHome, left},
      {"WhereTheCursorIsMoveFlag7",
       "***300",
       "***250",
       "3",
       "7",
       kHome,
       {WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {"BeyondTheRightEdge", "005000", "***250", "1", "0", clampedToScreen({5000, 250}), left},
      {"NegativeX", "-00100", "***250", "1", "0", clampedToScreen({-100, 250}), left},
  };
}

class ClickTest : public MouseTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, ButtonsLandAtTheTargetAndTheCursorGoesBack) {
  const ClickCase& c = GetParam();
  send(clickCommand(c));
  settleInput();

  std::vector<ButtonEvent> expected;
  for (const UINT message : c.buttons) expected.push_back({message, c.expectedAt, 0, 0, 0});
  const auto seen = hook_.events();
  EXPECT_EQ(described(seen), described(expected));
  for (const auto& e : seen) {
    EXPECT_TRUE(e.flags & LLMHF_INJECTED) << peer::describe(e);
  }
  const POINT now = peer::cursorPos();
  EXPECT_EQ(location(now), location(kHome)) << "the cursor was not put back";

  EXPECT_EQ(services_.out().count("ClickMouse: " + c.x + c.y + c.type + c.move), 1u);
  auto digitsOf = [](std::string field) {
    std::erase(field, '*');
    return field;
  };
  EXPECT_EQ(services_.out().count("Click Location X: " + digitsOf(c.x)), 1u);
  EXPECT_EQ(services_.out().count("Click Location Y: " + digitsOf(c.y)), 1u);
}

std::string clickCaseName(const ::testing::TestParamInfo<ClickCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Clicks, ClickTest, ::testing::ValuesIn(clickCases()), clickCaseName);

// The click reaches the window under the target like any click of the user's.
TEST_F(MouseTest, WindowUnderTheTargetReceivesTheClick) {
  send(
      "clickMouse:***250***200"
      "10");
  settleInput();
  ASSERT_TRUE(peer::waitUntil([&] { return target_.received().size() >= 2; }, kReplyTimeout));
  EXPECT_EQ(described(target_.received()), described({{WM_LBUTTONDOWN, {250, 200}, 0, 0, 0},
                                                      {WM_LBUTTONUP, {250, 200}, 0, 0, 0}}));
}

TEST_F(MouseTest, DoubleClickPausesBetweenItsTwoClicks) {
  send(
      "clickMouse:***300***250"
      "90");
  settleInput();
  const auto seen = hook_.events();
  ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(described(seen));
  // 100 ms by the services process; the hook's clock ticks in coarse steps.
  EXPECT_GE(seen[2].time - seen[0].time, 80u);
}

struct MalformedCase {
  const char* name;
  std::string command;
};

class MalformedClickTest : public MouseTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedClickTest, RunsNothing) {
  send(GetParam().command);
  settleInput();
  EXPECT_EQ(services_.out().count("Malformed command ignored: clickMouse:"), 1u);
  EXPECT_TRUE(hook_.events().empty()) << ::testing::PrintToString(described(hook_.events()));
  EXPECT_EQ(location(peer::cursorPos()), location(kHome));
  EXPECT_TRUE(services_.running());
}

std::string malformedName(const ::testing::TestParamInfo<MalformedCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Commands, MalformedClickTest,
                         ::testing::Values(MalformedCase{"NoFields", "clickMouse:"},
                                           MalformedCase{"NoMoveFlag", "clickMouse:***300***2501"},
                                           MalformedCase{"XWithoutDigits",
                                                         "clickMouse:******000250"
                                                         "10"},
                                           MalformedCase{"YOfLetters",
                                                         "clickMouse:000300abcdef"
                                                         "10"}),
                         malformedName);

}  // namespace
}  // namespace lark::e2e
