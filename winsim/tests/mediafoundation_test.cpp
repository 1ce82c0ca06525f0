#include <gtest/gtest.h>

#include <thread>

#include "test_callbacks.h"
#include "winsim/control.h"

namespace {

class MediaFoundation : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
};

TEST_F(MediaFoundation, ASessionNeedsAStartedPlatform) {
  IMFMediaSession* session = reinterpret_cast<IMFMediaSession*>(&session);
  EXPECT_EQ(MFCreateMediaSession(nullptr, &session), MF_E_PLATFORM_NOT_INITIALIZED);
  EXPECT_EQ(session, nullptr);
  winsim::setMediaFoundationStarted(true);
  ASSERT_EQ(MFCreateMediaSession(nullptr, &session), S_OK);
  session->Release();
  EXPECT_EQ(winsim::liveComObjects(), 0);
}

TEST_F(MediaFoundation, AWaitHoldsItsCallbackAndSessionUntilItCompletes) {
  winsim::setMediaFoundationStarted(true);
  IMFMediaSession* session = nullptr;
  ASSERT_EQ(MFCreateMediaSession(nullptr, &session), S_OK);
  void* object = nullptr;
  ASSERT_EQ(session->QueryInterface(IID_IMFMediaEventGenerator, &object), S_OK);
  auto* generator = static_cast<IMFMediaEventGenerator*>(object);
  EXPECT_EQ(static_cast<void*>(generator), static_cast<void*>(session));

  winsim_test::RecordingAsyncCallback callback;
  EXPECT_EQ(generator->BeginGetEvent(&callback, nullptr), S_OK);
  EXPECT_EQ(generator->BeginGetEvent(&callback, nullptr), MF_E_MULTIPLE_BEGIN);
  generator->Release();
  session->Release();
  EXPECT_EQ(callback.count, 2);
  EXPECT_EQ(winsim::pendingMediaEventWaits(), 1);
  EXPECT_EQ(winsim::liveComObjects(), 1);  // the session, held by its wait

  EXPECT_TRUE(winsim::completeMediaEventWait());
  EXPECT_EQ(callback.invoked, 1);
  EXPECT_EQ(callback.status, S_OK);
  EXPECT_NE(callback.thread, std::this_thread::get_id());
  EXPECT_EQ(callback.count, 1);
  EXPECT_EQ(winsim::liveComObjects(), 0);
  EXPECT_FALSE(winsim::completeMediaEventWait());
}

TEST_F(MediaFoundation, ResetDropsPendingWaits) {
  winsim::setMediaFoundationStarted(true);
  IMFMediaSession* session = nullptr;
  MFCreateMediaSession(nullptr, &session);
  winsim_test::RecordingAsyncCallback callback;
  session->BeginGetEvent(&callback, nullptr);
  session->Release();
  winsim::reset();
  EXPECT_EQ(callback.count, 1);
  EXPECT_EQ(callback.invoked, 0);
  EXPECT_EQ(winsim::pendingMediaEventWaits(), 0);
  IMFMediaSession* another = nullptr;
  EXPECT_EQ(MFCreateMediaSession(nullptr, &another), MF_E_PLATFORM_NOT_INITIALIZED);
}

}  // namespace
