// The one writer of the event pipe, seen from the audio notifications: a peer that reads nothing
// holds up no platform callback.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "command_table.h"
#include "event_pipe.h"
#include "foreground_watcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// One output source, listed: its watcher reports to the event pipe.
class EventWriter : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    speakers = addSource(eRender, u"Speakers");
    id = narrow(speakers);
    handleCommand("listWindowsSourceOut");
    ASSERT_TRUE(nextEvent().has_value());
  }

  std::u16string speakers;
  std::string id;
};

// A distinct volume per notification, each written with the same number of characters.
float volumeOf(int notification) { return static_cast<float>(notification + 1) / 4096.0f; }

std::string sixDecimals(float volume) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(volume));
  return text;
}

std::string dropLine(const char* code, std::size_t bytes) {
  return "Event pipe full, dropped a " + std::string(code) + " message of " +
         std::to_string(bytes) + " bytes";
}

// The pipe is full and the peer reads nothing: each notification's handlers queue its pair and
// return at once; the queue keeps the pairs in order up to its bound, a pair that finds it full
// is dropped with a line per message, and once the peer reads, every kept pair arrives whole.
TEST_F(EventWriter, NotificationsDoNotWaitForAPeerThatReadsNothing) {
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
    expected.push_back(dropLine("0201-", volumeBytes));
    expected.push_back(dropLine("0202-", pairBytes - volumeBytes));
  }
  EXPECT_EQ(logLines(), expected);
}

// Runs the step while the writer is held in a WriteFile, and returns how long it took. Should the
// step wait for the writer, a watchdog lets the write go after two seconds, so the test fails
// instead of hanging.
std::chrono::milliseconds timedWhileHeld(const std::function<void()>& step) {
  std::mutex mutex;
  std::condition_variable stepped;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!stepped.wait_for(lock, std::chrono::seconds(2), [&] { return done; })) {
      winsim::holdWriteFile(false);
    }
  });
  const auto start = Clock::now();
  step();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  stepped.notify_one();
  watchdog.join();
  return took;
}

// The writer is inside a WriteFile that does not return (its thread not run for a while): the
// notifications' handlers and the foreground watcher still queue their messages and return at
// once, also those that meet the full queue, and the writer logs those drops once it runs again.
// A lock that the writer held across the write would keep every one of them waiting.
TEST_F(EventWriter, NotificationsDoNotWaitForAWriterHeldInAWrite) {
  winsim::addProcess(10, "\\Device\\HarddiskVolume2\\editor.exe");
  winsim::setForegroundWindow(addTestWindow(u"doc", 10));
  const std::string foreground =
      "0001-{\"event\":\"applicationChange\",\"process\":"
      "\"\\\\Device\\\\HarddiskVolume2\\\\editor.exe\",\"title\":\"doc\",\"debug\":\"1\"}\n";

  winsim::holdWriteFile(true);
  postEventMessage(eventPipe, "0001-", "{}");
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (winsim::heldWriteFiles() == 0 && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(winsim::heldWriteFiles(), 1) << "the writer did not begin its write";
  // Behind it, a message that leaves the queue room for two pairs.
  const std::size_t volumeBytes = volumeEvent(id, "0.000244", true, 0).size();
  const std::size_t muteBytes = muteEvent(id, false, true, 0).size();
  const std::string filler(eventQueueBytes - 2 * (volumeBytes + muteBytes) - 6, 'f');
  auto took = timedWhileHeld([&] { postEventMessage(eventPipe, "0001-", filler); });
  ASSERT_LT(took.count(), 100) << "queueing took " << took.count() << " ms";

  constexpr int notifications = 4;
  for (int i = 0; i < notifications; ++i) {
    took = timedWhileHeld([&] {
      winsim::setAudioEndpointVolume(speakers, volumeOf(i));
      winsim::waitForAudioNotifications();  // until its OnNotify has returned
    });
    ASSERT_LT(took.count(), 100) << "notification " << i << " took " << took.count() << " ms";
  }
  ForegroundState state;
  took = timedWhileHeld([&] { watchForegroundPass(state, eventPipe); });
  EXPECT_LT(took.count(), 100) << "the foreground pass took " << took.count() << " ms";
  EXPECT_EQ(winsim::heldWriteFiles(), 1) << "the writer went on meanwhile";

  startLog();                // the writer logs nothing while it is held
  winsim::setSleepScale(1);  // real pauses while the peer reads the large message
  winsim::holdWriteFile(false);
  std::vector<std::string> received;
  while (received.size() < 6) {
    std::optional<std::string> next = eventClient->read(std::chrono::seconds(5));
    if (!next) break;
    received.push_back(*next);
  }
  ASSERT_EQ(received.size(), 6u);
  EXPECT_EQ(received[0], "0001-{}\n");
  EXPECT_TRUE(received[1] == "0001-" + filler + "\n");
  for (int n = 0; n < 2; ++n) {
    const std::string volume = sixDecimals(volumeOf(n));
    EXPECT_EQ(received[2 + 2 * n], volumeEvent(id, volume.c_str(), true, 0)) << n;
    EXPECT_EQ(received[3 + 2 * n], muteEvent(id, false, true, 0)) << n;
  }
  EXPECT_EQ(nextEvent(), std::nullopt);
  std::vector<std::string> expected;
  for (int n = 2; n < notifications; ++n) {
    expected.push_back(dropLine("0201-", volumeBytes));
    expected.push_back(dropLine("0202-", muteBytes));
  }
  expected.push_back(dropLine("0001-", foreground.size()));
  EXPECT_EQ(logLines(), expected);
}

// Several threads queue at once: pairs as the notifications post them, and one thread that posts
// an event and then sends a reply, as the foreground watcher and the command loop do. Nothing is
// lost, no pair is split, and each thread's units arrive in the order it queued them.
TEST_F(EventWriter, UnitsQueuedByManyThreadsAtOnceKeepEachThreadsOrder) {
  winsim::setSleepScale(1);  // real pauses while the pipe is full
  constexpr int posters = 4;
  constexpr int pairsEach = 300;
  constexpr int replies = 50;
  constexpr std::size_t total = posters * pairsEach * 2 + replies * 2;
  std::vector<std::string> received;
  std::thread peer([&] {
    while (received.size() < total) {
      std::optional<std::string> next = eventClient->read(std::chrono::seconds(20));
      if (!next) break;
      received.push_back(*next);
    }
  });
  std::atomic<bool> go{false};
  auto numbered = [](const char* code, int thread, int n) {
    return eventMessage(code, std::to_string(thread) + ":" + std::to_string(n));
  };
  std::vector<std::thread> senders;
  for (int t = 0; t < posters; ++t) {
    senders.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int n = 0; n < pairsEach; ++n) {
        postEventMessages(eventPipe, {numbered("0201-", t, n), numbered("0202-", t, n)});
      }
    });
  }
  senders.emplace_back([&] {
    while (!go) std::this_thread::yield();
    for (int n = 0; n < replies; ++n) {
      postEventMessage(eventPipe, "0001-", std::to_string(posters) + ":" + std::to_string(n));
      sendEventMessage(eventPipe, "0103-", std::to_string(posters) + ":" + std::to_string(n));
    }
  });
  go = true;
  for (std::thread& sender : senders) sender.join();
  peer.join();

  ASSERT_EQ(received.size(), total);
  std::vector<int> next(posters + 1, 0);  // each thread's next unit
  for (std::size_t i = 0; i < received.size(); ++i) {
    const int thread = std::stoi(received[i].substr(5));
    ASSERT_TRUE(thread >= 0 && thread <= posters) << received[i];
    const int n = next[thread]++;
    if (thread < posters) {
      ASSERT_EQ(received[i], numbered("0201-", thread, n)) << i;
      ASSERT_LT(i + 1, received.size());
      ASSERT_EQ(received[++i], numbered("0202-", thread, n)) << i;
    } else {
      ASSERT_EQ(received[i], numbered(n % 2 == 0 ? "0001-" : "0103-", thread, n / 2)) << i;
    }
  }
}

}  // namespace
