#include "command_loop.h"

#include <string_view>

#include "event_pipe.h"
#include "services_fixture.h"

using namespace std::string_view_literals;

class CommandLoop : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    connectPeer();
  }
};

TEST_F(CommandLoop, EachMessageIsLoggedWhole) {
  commandClient->write("hello");
  commandClient->write("");
  commandClient->write("ForceClose");  // words are case-sensitive
  startLog();
  EXPECT_TRUE(commandLoopStep());
  EXPECT_TRUE(commandLoopStep());
  EXPECT_TRUE(commandLoopStep());
  EXPECT_FALSE(commandLoopStep());
  EXPECT_EQ(logText(),
            "Incoming message: hello|\nIncoming message: |\nIncoming message: ForceClose|\n");
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(CommandLoop, BytesAfterANulAreDropped) {
  commandClient->write("requestMouseLocation\0forceClose"sv);
  startLog();
  EXPECT_TRUE(commandLoopStep());
  EXPECT_EQ(logText(), "Incoming message: requestMouseLocation|\n");
  EXPECT_EQ(nextEvent(), "0103-0x0\n");
}

TEST_F(CommandLoop, AMessageOfExactly1024BytesIsACommand) {
  std::string text = "requestMouseLocation" + std::string(1004, ' ');
  commandClient->write(text);
  startLog();
  EXPECT_TRUE(commandLoopStep());
  EXPECT_EQ(logText(), "Incoming message: " + text + "|\n");
  EXPECT_EQ(nextEvent(), "0103-0x0\n");
}

TEST_F(CommandLoop, ALongerMessageIsDiscardedWholeWithoutSleeping) {
  // Its tail would otherwise arrive as a command of its own and shut the process down.
  std::string text = std::string(1024, 'a') + "forceClose" + std::string(2000, 'b');
  commandClient->write(text);
  commandClient->write("requestMouseLocation");
  startLog();
  EXPECT_TRUE(commandLoopStep());
  EXPECT_EQ(logText(), "Discarded a message longer than 1024 bytes\n");
  EXPECT_TRUE(winsim::sleepCalls().empty());
  EXPECT_EQ(nextEvent(), std::nullopt);

  startLog();
  EXPECT_TRUE(commandLoopStep());  // the next message is untouched
  EXPECT_EQ(logText(), "Incoming message: requestMouseLocation|\n");
}

TEST_F(CommandLoop, AReadFailureInsideALongMessageEndsTheDiscard) {
  commandClient->write(std::string(3000, 'a'));
  startLog();
  winsim::failNext(winsim::Call::ReadFile, ERROR_MORE_DATA);
  winsim::failNext(winsim::Call::ReadFile, ERROR_BROKEN_PIPE);
  EXPECT_TRUE(commandLoopStep());
  EXPECT_EQ(logText(), "Discarded a message longer than 1024 bytes\n");
}

TEST_F(CommandLoop, FailedReadsReadNothing) {
  startLog();
  EXPECT_FALSE(commandLoopStep());  // no message waiting
  commandClient->close();
  EXPECT_FALSE(commandLoopStep());  // the peer gone
  EXPECT_EQ(logText(), "");
}
