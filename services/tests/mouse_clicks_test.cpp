#include "mouse_clicks.h"

#include "services_fixture.h"

class MouseClicks : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    winsim::setScreen({-1920, 0, 1920, 1080});
    winsim::setCursor({500, 600});
  }

  static std::vector<std::pair<LONG, LONG>> moves() {
    std::vector<std::pair<LONG, LONG>> result;
    for (POINT p : winsim::setCursorPosCalls()) result.emplace_back(p.x, p.y);
    return result;
  }
};

using Moves = std::vector<std::pair<LONG, LONG>>;

TEST_F(MouseClicks, EachClickIsOneRecordWithPressAndRelease) {
  struct Case {
    int clickType;
    std::vector<DWORD> flags;  // one SendInput call each
  };
  const Case cases[] = {
      {1, {0x6}}, {9, {0x6, 0x6}}, {2, {0x60}}, {3, {0x18}}, {0, {}}, {4, {}}, {10, {}},
  };
  for (const Case& c : cases) {
    winsim::reset();
    winsim::setSleepScale(0);
    clickMouseAt(0, 0, c.clickType, 1);
    std::vector<winsim::SendInputCall> sent = winsim::sendInputCalls();
    ASSERT_EQ(sent.size(), c.flags.size()) << c.clickType;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].count, 1u);
      EXPECT_EQ(sent[i].size, static_cast<int>(sizeof(INPUT)));
      ASSERT_EQ(sent[i].inputs.size(), 1u);
      const INPUT& input = sent[i].inputs[0];
      EXPECT_EQ(input.type, INPUT_MOUSE);
      EXPECT_EQ(input.mi.dwFlags, c.flags[i]) << c.clickType;
      EXPECT_EQ(input.mi.dx, 0);
      EXPECT_EQ(input.mi.dy, 0);
      EXPECT_EQ(input.mi.mouseData, 0u);
      EXPECT_EQ(input.mi.time, 0u);
      EXPECT_EQ(input.mi.dwExtraInfo, 0u);
    }
  }
}

TEST_F(MouseClicks, ADoubleClickPausesOneHundredMilliseconds) {
  clickMouseAt(0, 0, 9, 1);
  std::vector<std::string> calls = winsim::calls();
  std::vector<std::string> clicks;
  for (const std::string& call : calls) {
    if (call != "GetCursorPos") clicks.push_back(call);
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"SendInput(1,mouse,flags=0x6)", "Sleep(100)",
                                              "SendInput(1,mouse,flags=0x6)"}));
}

TEST_F(MouseClicks, MovesToThePositionClicksThereAndReturns) {
  clickMouseAt(100, 200, 1, 0);
  EXPECT_EQ(moves(), (Moves{{100, 200}, {500, 600}, {500, 600}}));
  ASSERT_EQ(winsim::sendInputCalls().size(), 1u);
  EXPECT_EQ(winsim::sendInputCalls()[0].cursor.x, 100);
  EXPECT_EQ(winsim::sendInputCalls()[0].cursor.y, 200);
  EXPECT_EQ(winsim::cursor().x, 500);
  EXPECT_EQ(winsim::cursor().y, 600);
}

TEST_F(MouseClicks, NegativeCoordinatesAndNoClickStillMove) {
  clickMouseAt(-1200, 300, 0, 0);
  EXPECT_EQ(moves(), (Moves{{-1200, 300}, {500, 600}, {500, 600}}));
  EXPECT_TRUE(winsim::sendInputCalls().empty());
}

TEST_F(MouseClicks, AnUnreachablePositionIsTriedThreeTimes) {
  clickMouseAt(5000, 200, 3, 0);
  EXPECT_EQ(moves(), (Moves{{5000, 200}, {5000, 200}, {5000, 200}, {500, 600}, {500, 600}}));
  ASSERT_EQ(winsim::sendInputCalls().size(), 1u);
  EXPECT_EQ(winsim::sendInputCalls()[0].cursor.x, 1919);  // where the cursor ended up
}

TEST_F(MouseClicks, AnyOtherMoveFlagClicksWhereTheCursorStands) {
  for (int flag : {1, 2, -1}) {
    winsim::reset();
    winsim::setCursor({500, 600});
    clickMouseAt(100, 200, 2, flag);
    EXPECT_TRUE(moves().empty()) << flag;
    ASSERT_EQ(winsim::sendInputCalls().size(), 1u);
    EXPECT_EQ(winsim::sendInputCalls()[0].cursor.x, 500);
  }
}

TEST_F(MouseClicks, AnUnreadableCursorIsNotReturnedTo) {
  winsim::failNext(winsim::Call::GetCursorPos);  // the saved position
  clickMouseAt(100, 200, 1, 0);
  EXPECT_EQ(moves(), (Moves{{100, 200}}));
  EXPECT_EQ(winsim::sendInputCalls().size(), 1u);
}

TEST_F(MouseClicks, AFailedReadBackCountsAsNotLanded) {
  // Both reads fail: the move is made three times, and there is nothing to return to.
  winsim::failNext(winsim::Call::GetCursorPos, 0, 2);
  clickMouseAt(100, 200, 1, 0);
  EXPECT_EQ(moves(), (Moves{{100, 200}, {100, 200}, {100, 200}}));
  EXPECT_EQ(winsim::sendInputCalls().size(), 1u);
}
