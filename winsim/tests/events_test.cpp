#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "event_tests.h"  // also run by the Wine suite's platform test
#include "winsim/control.h"

namespace {

// What only winsim has: an event outlives reset(), as a thread of our code that waits on it does;
// a wait with a timeout ends on time when nothing sets it.
TEST(EventHandles, AnEventOutlivesResetAndAWaitEndsOnTime) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  winsim::reset();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  std::thread setter([&] { EXPECT_TRUE(SetEvent(event)); });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_TRUE(CloseHandle(event));
}

}  // namespace
