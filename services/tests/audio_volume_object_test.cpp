#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "audio_volume_object.h"
#include "command_loop.h"
#include "command_table.h"

namespace {

class SourceEvents : public AudioTest {
 protected:
  // The reply to a listing, so that what follows is only events.
  void list(const char* command) {
    handleCommand(command);
    winsim::waitForAudioNotifications();
    std::optional<std::string> reply = nextEvent();
    ASSERT_TRUE(reply.has_value());
  }
};

TEST_F(SourceEvents, OwnAndOutsideChangesGiveAVolumeAndAMuteEvent) {
  std::u16string speakers = addSource(eRender, u"Speakers", 0.25f);
  std::string id = narrow(speakers);
  list("listWindowsSourceOut");

  commandClient->write("volAudio: 050" + id);  // through this process's command loop
  EXPECT_TRUE(commandLoopStep());
  winsim::setAudioEndpointMute(speakers, true);  // another program
  winsim::setAudioEndpointVolume(speakers, 1.0f);
  winsim::setAudioEndpointVolume(speakers, 0.0f);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            volumeEvent(id, "0.500000", true, 0), muteEvent(id, false, true, 0),
                            volumeEvent(id, "0.500000", true, 0), muteEvent(id, true, true, 0),
                            volumeEvent(id, "1.000000", true, 0), muteEvent(id, true, true, 0),
                            volumeEvent(id, "0.000000", true, 0), muteEvent(id, true, true, 0)}));
}

TEST_F(SourceEvents, InputSourcesReportType1AndOnlyListedFlowsReport) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  std::u16string microphone = addSource(eCapture, u"Microphone");
  list("listWindowsSourceIn");
  winsim::setAudioEndpointMute(speakers, true);  // outputs were never listed
  winsim::setAudioEndpointMute(microphone, true);
  std::string id = narrow(microphone);
  EXPECT_EQ(messages(), (std::vector<std::string>{volumeEvent(id, "1.000000", true, 1),
                                                  muteEvent(id, true, true, 1)}));
  EXPECT_TRUE(outputSources.empty());
}

TEST_F(SourceEvents, IsDefaultFollowsTheCurrentDefault) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  std::u16string headset = addSource(eRender, u"Headset");
  list("listWindowsSourceOut");
  winsim::setDefaultAudioEndpoint(eRender, eConsole, headset);
  winsim::setAudioEndpointMute(speakers, true);
  winsim::setAudioEndpointMute(headset, true);
  winsim::waitForAudioNotifications();  // the default is judged when the event is sent
  winsim::setDefaultAudioEndpoint(eRender, eConsole, u"");
  winsim::setAudioEndpointMute(headset, false);
  std::string a = narrow(speakers);
  std::string b = narrow(headset);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            volumeEvent(a, "1.000000", false, 0), muteEvent(a, true, false, 0),
                            volumeEvent(b, "1.000000", true, 0), muteEvent(b, true, true, 0),
                            volumeEvent(b, "1.000000", false, 0), muteEvent(b, false, false, 0)}));
}

TEST_F(SourceEvents, ASecondListingReplacesTheWatchers) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  std::u16string microphone = addSource(eCapture, u"Microphone");
  list("listWindowsSourceIn");
  list("listWindowsSourceOut");
  list("listWindowsSourceOut");
  EXPECT_EQ(winsim::audioCallbackCount(speakers), 1);
  EXPECT_EQ(inputSources.size(), 1u);  // untouched by the output listings
  winsim::setAudioEndpointVolume(speakers, 0.5f);
  winsim::setAudioEndpointVolume(microphone, 0.5f);
  EXPECT_EQ(messages().size(), 4u);  // one pair each
}

TEST_F(SourceEvents, HandlersLeaveComOnTheNotificationThreadAsTheyFoundIt) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  list("listWindowsSourceOut");
  winsim::setAudioEndpointMute(speakers, true);
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(winsim::comInitCount(winsim::audioNotificationThread()), 0);
}

TEST_F(SourceEvents, EventsWithoutAPeerAreLostSilently) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  list("listWindowsSourceOut");
  eventClient->close();
  startLog();
  winsim::setAudioEndpointMute(speakers, true);
  winsim::waitForAudioNotifications();
  EXPECT_EQ(logText(), "");
}

// Listings on the main thread replace the watchers while other threads change the sources and
// their notifications run: no handler may outlive what it reads (the sanitizer build checks).
TEST_F(SourceEvents, ListingAgainWhileNotificationsFireOnOtherThreads) {
  std::vector<std::u16string> endpoints;
  for (int i = 0; i < 4; ++i) endpoints.push_back(addSource(eRender, u"Source"));
  std::atomic<bool> stop{false};
  std::vector<std::thread> others;
  for (const std::u16string& endpoint : endpoints) {
    others.emplace_back([&stop, endpoint] {
      for (int step = 0; !stop; ++step) {
        winsim::setAudioEndpointVolume(endpoint, static_cast<float>(step % 100) / 100.0f);
        winsim::setAudioEndpointMute(endpoint, step % 2 == 0);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    });
  }
  std::thread reader([this, &stop] {
    while (!stop) eventClient->read(std::chrono::milliseconds(1));
  });
  for (int listing = 0; listing < 300; ++listing) handleCommand("listWindowsSourceOut");
  stop = true;
  for (std::thread& other : others) other.join();
  reader.join();
  EXPECT_EQ(outputSources.size(), endpoints.size());
  for (const std::u16string& endpoint : endpoints) {
    EXPECT_EQ(winsim::audioCallbackCount(endpoint), 1);
  }
}

}  // namespace
