#include <gtest/gtest.h>

#include <string>

#include "audio_services.h"
#include "event_pipe.h"
#include "services_fixture.h"

namespace {

class MediaSession : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    connectPeer();
  }

  struct Output {
    std::string out;
    std::string err;
  };

  Output setUp() {
    ::testing::internal::CaptureStderr();
    startLog();
    audioServices.setupServices(eventPipe);
    std::string out = logText();
    return {out, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(MediaSession, WithoutTheStartedPlatformTheSessionFailsWithItsCode) {
  Output output = setUp();
  EXPECT_EQ(output.out, "Setting up services...\n");
  EXPECT_EQ(output.err, "Failed to create Media Session -1072875856\n");
  EXPECT_EQ(winsim::comInitCount(), 0);
  EXPECT_EQ(winsim::pendingMediaEventWaits(), 0);
}

TEST_F(MediaSession, AStartedPlatformGivesAWaitThatSendsNothing) {
  winsim::setMediaFoundationStarted(true);  // as under Wine
  Output output = setUp();
  EXPECT_EQ(output.out, "Setting up services...\nSetting up services... Finished\n");
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(winsim::comInitCount(), 1);  // left initialised on success
  ASSERT_EQ(winsim::pendingMediaEventWaits(), 1);
  // The wait holds the session; set-up kept nothing itself.
  EXPECT_EQ(winsim::liveComObjects(), 1);
  EXPECT_TRUE(winsim::completeMediaEventWait());
  EXPECT_EQ(winsim::liveComObjects(), 0);
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(MediaSession, EachLaterFailureLogsItsLineAndReleasesWhatItHeld) {
  struct Case {
    winsim::Call call;
    const char* line;
  };
  for (const Case& c :
       {Case{winsim::Call::MediaSessionQueryInterface, "Failed to get event generator interface\n"},
        Case{winsim::Call::BeginGetEvent, "Failed to begin getting events\n"}}) {
    SCOPED_TRACE(c.line);
    winsim::setMediaFoundationStarted(true);
    winsim::failNext(c.call);
    Output output = setUp();
    EXPECT_EQ(output.out, "Setting up services...\n");
    EXPECT_EQ(output.err, c.line);
    EXPECT_EQ(winsim::comInitCount(), 0);
    EXPECT_EQ(winsim::liveComObjects(), 0);
    EXPECT_EQ(winsim::pendingMediaEventWaits(), 0);
  }
}

}  // namespace
