#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winsim/control.h"

namespace {

class Input : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }

  static INPUT mouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    return input;
  }

  static INPUT key(WORD vk, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = flags;
    return input;
  }
};

TEST_F(Input, RecordsHaveThePlatformsSizes) {
  EXPECT_EQ(sizeof(INPUT), 40u);
  EXPECT_EQ(sizeof(WCHAR), 2u);
}

TEST_F(Input, SetCursorPosClampsIntoTheScreenAndRecordsWhatWasAsked) {
  winsim::setScreen({-1920, 0, 1920, 1080});
  struct Case {
    int x, y;
    LONG atX, atY;
  };
  std::vector<Case> cases = {{100, 200, 100, 200},     {-1920, 0, -1920, 0},
                             {1920, 1080, 1919, 1079}, {-5000, -1, -1920, 0},
                             {99999, 500, 1919, 500},  {1919, 1079, 1919, 1079}};
  for (const Case& c : cases) {
    EXPECT_TRUE(SetCursorPos(c.x, c.y));
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, c.atX) << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.atY) << c.x << "," << c.y;
  }
  std::vector<POINT> asked = winsim::setCursorPosCalls();
  ASSERT_EQ(asked.size(), cases.size());
  EXPECT_EQ(asked[3].x, -5000);
  EXPECT_EQ(asked[3].y, -1);
  std::vector<std::string> calls = winsim::calls();
  EXPECT_EQ(calls[0], "SetCursorPos(100,200)");
  EXPECT_EQ(calls[1], "GetCursorPos");
  EXPECT_EQ(calls[6], "SetCursorPos(-5000,-1)");
}

TEST_F(Input, SetCursorMovesWithoutARecord) {
  winsim::setCursor({300, 400});
  EXPECT_EQ(winsim::cursor().x, 300);
  EXPECT_EQ(winsim::cursor().y, 400);
  EXPECT_TRUE(winsim::setCursorPosCalls().empty());
  EXPECT_TRUE(winsim::calls().empty());
}

TEST_F(Input, SendInputCopiesTheRecordsWithTheCursorPosition) {
  winsim::setCursor({50, 60});
  INPUT inputs[2] = {mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)};
  inputs[0].mi.dwExtraInfo = 0x77;
  EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
  inputs[0].mi.dwFlags = 0;  // the record was copied, not kept by reference

  std::vector<winsim::SendInputCall> sent = winsim::sendInputCalls();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].count, 2u);
  EXPECT_EQ(sent[0].size, static_cast<int>(sizeof(INPUT)));
  ASSERT_EQ(sent[0].inputs.size(), 2u);
  EXPECT_EQ(sent[0].inputs[0].mi.dwFlags, MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(sent[0].inputs[0].mi.dwExtraInfo, 0x77u);
  EXPECT_EQ(sent[0].inputs[1].mi.dwFlags, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(sent[0].cursor.x, 50);
  EXPECT_EQ(sent[0].cursor.y, 60);
}

TEST_F(Input, SendInputTracesEachRecord) {
  INPUT click = mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP);
  INPUT keys[2] = {key(0x41, 0), key(0x41, KEYEVENTF_KEYUP)};
  keys[1].ki.wScan = 0x1e;
  SendInput(1, &click, sizeof(INPUT));
  SendInput(2, keys, sizeof(INPUT));
  SendInput(0, nullptr, sizeof(INPUT));
  EXPECT_EQ(winsim::calls(),
            (std::vector<std::string>{
                "SendInput(1,mouse,flags=0x6)",
                "SendInput(2,keyboard,vk=0x41,scan=0x0,flags=0x0,keyboard,vk=0x41,scan=0x1e,"
                "flags=0x2)",
                "SendInput(0)"}));
}

TEST_F(Input, SendInputWithAWrongRecordSizeFailsButIsRecorded) {
  INPUT click = mouse(MOUSEEVENTF_LEFTDOWN);
  SetLastError(0);
  EXPECT_EQ(SendInput(1, &click, 28), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  std::vector<winsim::SendInputCall> sent = winsim::sendInputCalls();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size, 28);
  EXPECT_TRUE(sent[0].inputs.empty());
  EXPECT_EQ(winsim::calls(), (std::vector<std::string>{"SendInput(1,size=28)"}));
}

TEST_F(Input, MouseMovesMoveTheCursor) {
  winsim::setScreen({0, 0, 1000, 500});
  winsim::setCursor({100, 100});
  INPUT relative = mouse(MOUSEEVENTF_MOVE, 30, -20);
  SendInput(1, &relative, sizeof(INPUT));
  EXPECT_EQ(winsim::cursor().x, 130);
  EXPECT_EQ(winsim::cursor().y, 80);
  INPUT absolute = mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 32768, 65535);
  SendInput(1, &absolute, sizeof(INPUT));
  EXPECT_EQ(winsim::cursor().x, 500);
  EXPECT_EQ(winsim::cursor().y, 499);
  INPUT click = mouse(MOUSEEVENTF_LEFTDOWN, 300, 300);  // no MOVE flag: stays
  SendInput(1, &click, sizeof(INPUT));
  EXPECT_EQ(winsim::cursor().x, 500);
}

TEST_F(Input, KeybdEventRecordsItsArguments) {
  keybd_event(VK_MEDIA_PLAY_PAUSE, 0xB3, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_MEDIA_PLAY_PAUSE, 0xB3, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 12);
  std::vector<winsim::KeybdEventCall> events = winsim::keybdEventCalls();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].virtualKey, VK_MEDIA_PLAY_PAUSE);
  EXPECT_EQ(events[1].scanCode, 0xB3);
  EXPECT_EQ(events[1].flags, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
  EXPECT_EQ(events[1].extraInfo, 12u);
  EXPECT_EQ(winsim::calls(), (std::vector<std::string>{"keybd_event(0xb3,0xb3,0x1,0)",
                                                       "keybd_event(0xb3,0xb3,0x3,12)"}));
}

}  // namespace
