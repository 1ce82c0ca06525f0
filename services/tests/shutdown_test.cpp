#include "shutdown.h"

#include <unistd.h>

#include <thread>

#include "command_table.h"
#include "event_pipe.h"
#include "services_fixture.h"

class Shutdown : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(Shutdown, LogsThenDisconnectsBothPipes) {
  connectPeer();
  startLog();
  disconnectPipes();
  EXPECT_EQ(logText(), "Force closed received, shutting down the service\n");
  EXPECT_FALSE(commandClient->write("requestMouseLocation"));
  sendEventMessage(eventPipe, "0103-", "1x1");
  EXPECT_EQ(nextEvent(), std::nullopt);
}

// The log line goes to standard error here, where the death test looks for it. The thread is
// never joined: were it waited for, or its static object destroyed, the process would hang or
// abort instead of ending with 0.
[[noreturn]] void forceCloseWithWatcherRunning(const std::string& command) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  static std::thread watcher([] {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  handleCommand(command);
  std::abort();  // not reached when the command shuts down
}

TEST_F(Shutdown, EndsWithExitCodeZeroWithoutWaitingForThreads) {
  connectPeer();
  EXPECT_EXIT(forceCloseWithWatcherRunning("forceClose"), ::testing::ExitedWithCode(0),
              "Force closed received, shutting down the service\n");
}

TEST_F(Shutdown, WorksWithoutAPeer) {
  createPipes();
  EXPECT_EXIT(forceCloseWithWatcherRunning("forceClose"), ::testing::ExitedWithCode(0),
              "Force closed received");
}

TEST_F(Shutdown, TheEarlierWordWinsAnywhereInTheText) {
  connectPeer();
  EXPECT_EXIT(forceCloseWithWatcherRunning("activateWindow:forceClose.exe"),
              ::testing::ExitedWithCode(0), "Force closed received");
}
