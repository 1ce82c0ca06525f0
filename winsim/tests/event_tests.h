// The tests of event objects that winsim's tests and the Wine suite's platform test both run:
// the same calls against winsim and against Wine, with the results measured under Wine.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "measured_under_wine.h"

namespace measured {

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, AsMeasuredUnderWine) {
  const EventCase& c = GetParam();
  SetLastError(0xbeef);
  HANDLE event = CreateEventA(nullptr, c.manualReset, c.initialState, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  std::vector<EventStep> steps;
  for (const EventStep& step : c.steps) {
    SetLastError(0xbeef);
    DWORD result = 0;
    switch (step.action) {
      case EventAction::Set:
        result = static_cast<DWORD>(SetEvent(event));
        break;
      case EventAction::Reset:
        result = static_cast<DWORD>(ResetEvent(event));
        break;
      case EventAction::Wait:
        result = WaitForSingleObject(event, 0);
        break;
    }
    steps.push_back({step.action, result});
    EXPECT_EQ(GetLastError(), 0xbeefu) << "step " << steps.size();
  }
  EXPECT_EQ(steps, c.steps);
  CloseHandle(event);
}

INSTANTIATE_TEST_SUITE_P(Measured, Events, ::testing::ValuesIn(eventCases()),
                         [](const auto& c) { return std::string(c.param.name); });

class EventReleases : public ::testing::TestWithParam<EventRelease> {};

TEST_P(EventReleases, AsMeasuredUnderWine) {
  const EventRelease& c = GetParam();
  HANDLE event = CreateEventA(nullptr, c.manualReset, FALSE, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < c.waiters; ++i) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event, 1000) == WAIT_OBJECT_0) ++released;
    });
  }
  // A waiter that comes after the set finds the event signaled: the counts are the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::thread([&] { SetEvent(event); }).join();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), c.released);
  EXPECT_EQ(WaitForSingleObject(event, 0), c.after);
  CloseHandle(event);
}

INSTANTIATE_TEST_SUITE_P(Measured, EventReleases, ::testing::ValuesIn(eventReleases()),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(EventHandles, NoneAndClosedFailAsInvalid) {
  HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  for (HANDLE handle : {static_cast<HANDLE>(nullptr), closed}) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(SetEvent(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ResetEvent(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace measured
