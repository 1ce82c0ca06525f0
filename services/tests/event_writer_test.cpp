// The one writer of the event pipe, seen from the audio notifications: a peer that reads nothing
// holds up no platform callback.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "command_table.h"
#include "event_pipe.h"

namespace {

using Clock = std::chrono::steady_clock;

class EventWriter : public AudioTest {};

// A distinct volume per notification, each written with the same number of characters.
float volumeOf(int notification) { return static_cast<float>(notification + 1) / 4096.0f; }

std::string sixDecimals(float volume) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(volume));
  return text;
}

// The pipe is full and the peer reads nothing: each notification's handlers queue its pair and
// return at once; the queue keeps the pairs in order up to its bound, a pair that finds it full
// is dropped with a line per message, and once the peer reads, every kept pair arrives whole.
TEST_F(EventWriter, NotificationsDoNotWaitForAPeerThatReadsNothing) {
  std::u16string speakers = addSource(eRender, u"Speakers");
  const std::string id = narrow(speakers);
  handleCommand("listWindowsSourceOut");
  ASSERT_TRUE(nextEvent().has_value());
  const std::string filler(4000 - 6, 'p');
  for (int i = 0; i < 4; ++i) sendEventMessage(eventPipe, "0104-", filler);  // 16000 bytes

  // Long pauses between the writer's tries, so that it drops nothing for being stuck.
  winsim::setSleepScale(10);
  // The writer holds the first message, waiting for room; the queue is empty.
  const std::string first(1000, 'f');
  postEventMessage(eventPipe, "0001-", first);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (winsim::sleepCalls().empty() && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_FALSE(winsim::sleepCalls().empty()) << "the writer did not try the first message";
  // Then a message that leaves room for a whole number of pairs and one volume event more: a
  // pair is kept or dropped whole, so that volume event must not go out alone.
  const std::size_t volumeBytes = volumeEvent(id, "0.000244", true, 0).size();
  const std::size_t pairBytes = volumeBytes + muteEvent(id, false, true, 0).size();
  std::size_t spacer = (eventQueueBytes - volumeBytes) % pairBytes;
  if (spacer < 8) spacer += pairBytes;
  const std::string spacerPayload(spacer - 6, 's');
  postEventMessage(eventPipe, "0001-", spacerPayload);
  const std::size_t kept = (eventQueueBytes - spacer) / pairBytes;

  const int notifications = static_cast<int>(kept) + 20;
  startLog();
  for (int i = 0; i < notifications; ++i) {
    const auto start = Clock::now();
    winsim::setAudioEndpointVolume(speakers, volumeOf(i));
    winsim::waitForAudioNotifications();  // until its OnNotify has returned
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ASSERT_LT(took.count(), 100) << "notification " << i << " took " << took.count() << " ms";
  }

  winsim::setSleepScale(1);
  std::vector<std::string> received;
  while (std::optional<std::string> next = eventClient->read(std::chrono::seconds(2))) {
    received.push_back(*next);
  }
  ASSERT_EQ(received.size(), 6 + 2 * kept);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(received[i], "0104-" + filler + "\n");
  EXPECT_EQ(received[4], "0001-" + first + "\n");
  EXPECT_EQ(received[5], "0001-" + spacerPayload + "\n");
  for (std::size_t n = 0; n < kept; ++n) {
    const std::string volume = sixDecimals(volumeOf(static_cast<int>(n)));
    ASSERT_EQ(received[6 + 2 * n], volumeEvent(id, volume.c_str(), true, 0)) << n;
    ASSERT_EQ(received[7 + 2 * n], muteEvent(id, false, true, 0)) << n;
  }

  // The rest met a full queue: both messages of each, and nothing else, logged as dropped.
  std::vector<std::string> expected;
  for (std::size_t n = kept; n < static_cast<std::size_t>(notifications); ++n) {
    expected.push_back("Event pipe full, dropped a 0201- message of " +
                       std::to_string(volumeBytes) + " bytes");
    expected.push_back("Event pipe full, dropped a 0202- message of " +
                       std::to_string(pairBytes - volumeBytes) + " bytes");
  }
  EXPECT_EQ(logLines(), expected);
}

}  // namespace
