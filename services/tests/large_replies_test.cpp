// Replies larger than the event pipe's buffer, and bursts that fill it: the host twins of the
// Wine suite's large_replies test.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "command_table.h"
#include "event_pipe.h"
#include "services_fixture.h"

namespace {

constexpr char dropPrefix[] = "Event pipe full, dropped a 0104- message of ";

class LargeReplies : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    connectPeer();
    winsim::addProcess(7, "\\Device\\HarddiskVolume2\\Program Files\\Peer\\peer.exe");
  }

  // Windows whose titles are `length` characters long, each naming its number.
  static std::vector<std::string> addWindows(int count, std::size_t length) {
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) {
      std::string title = "window " + std::to_string(i) + " ";
      title.resize(length, 't');
      addTestWindow(std::u16string(title.begin(), title.end()), 7);
      titles.push_back(title);
    }
    return titles;
  }

  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++n;
    }
    return n;
  }

  // Reads `n` messages on a thread of its own, as the peer does, after a pause.
  std::thread readLater(std::vector<std::string>& into, std::size_t n, std::size_t buffer,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    return std::thread([this, &into, n, buffer, pause] {
      std::this_thread::sleep_for(pause);
      while (into.size() < n) {
        std::optional<std::string> next = eventClient->read(std::chrono::seconds(20), buffer);
        if (!next) return;
        into.push_back(*next);
      }
    });
  }
};

TEST_F(LargeReplies, AHundredWindowsWithLongTitlesArriveWhole) {
  const std::vector<std::string> titles = addWindows(100, 300);
  for (std::size_t buffer : {std::size_t{65536}, std::size_t{4096}}) {
    SCOPED_TRACE("read buffer " + std::to_string(buffer));
    winsim::setSleepScale(1);
    std::vector<std::string> received;
    std::thread peer = readLater(received, 1, buffer);
    startLog();
    handleCommand("listSystemProcesses");
    peer.join();
    EXPECT_EQ(count(logText(), "Event pipe full"), 0u);
    ASSERT_EQ(received.size(), 1u);
    const std::string& reply = received[0];
    EXPECT_GT(reply.size(), 30000u);
    EXPECT_EQ(reply.rfind("0104-[{", 0), 0u);
    EXPECT_EQ(reply.substr(reply.size() - 3), ",]\n");
    EXPECT_EQ(count(reply, "{\"event\":\"app\""), 100u);
    for (const std::string& title : titles) {
      EXPECT_EQ(count(reply, "\"title\":\"" + title + "\"}"), 1u) << title.substr(0, 12);
    }
  }
}

// The peer reads the start of a reply larger than the pipe's buffer, pauses for a second, then
// reads on: the rest goes out without any other message to carry it. The loop goes on after the
// bound meanwhile, so that a later command (forceClose among them) is still read.
TEST_F(LargeReplies, APeerThatPausesInTheMiddleGetsTheRestWithoutOtherTraffic) {
  addWindows(100, 300);
  winsim::setSleepScale(1);
  eventClient->beginRead(4096);
  startLog();
  handleCommand("listSystemProcesses");
  std::optional<winsim::PipeClient::ReadPart> first =
      eventClient->endRead(std::chrono::milliseconds(0));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->bytes.size(), 4096u);
  std::this_thread::sleep_for(std::chrono::seconds(1));

  std::optional<std::string> rest = eventClient->read(std::chrono::seconds(5), 65536);
  ASSERT_TRUE(rest.has_value()) << "the rest did not come";
  const std::string reply = first->bytes + *rest;
  EXPECT_EQ(reply.rfind("0104-[{", 0), 0u);
  EXPECT_EQ(reply.substr(reply.size() - 3), ",]\n");
  EXPECT_EQ(count(reply, "{\"event\":\"app\""), 100u);
  const std::string log = logText();
  EXPECT_EQ(count(log, "Event pipe full"), 1u) << log;
  EXPECT_EQ(count(log, "stopped after 4096 bytes"), 1u) << log;
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(LargeReplies, ABurstThatFillsThePipeArrivesWholeOnceThePeerReads) {
  addWindows(5, 500);  // about 2.9 KB a reply: a dozen are twice the pipe's buffer
  winsim::setSleepScale(1);
  constexpr std::size_t burst = 12;
  std::vector<std::string> received;
  std::thread peer = readLater(received, burst, 65536, std::chrono::milliseconds(150));
  startLog();
  for (std::size_t i = 0; i < burst; ++i) handleCommand("listSystemProcesses");
  peer.join();
  EXPECT_EQ(count(logText(), "Event pipe full"), 0u);
  ASSERT_EQ(received.size(), burst);
  EXPECT_GT(received[0].size() * burst, 2 * 16384u);
  for (const std::string& reply : received) EXPECT_TRUE(reply == received[0]);
}

TEST_F(LargeReplies, ABurstThePeerDoesNotReadIsKeptAsFarAsItFitsAndTheRestLogged) {
  addWindows(5, 500);
  constexpr std::size_t burst = 12;
  startLog();
  for (std::size_t i = 0; i < burst; ++i) handleCommand("listSystemProcesses");
  std::vector<std::string> lines = logLines();
  std::vector<std::string> received;
  while (std::optional<std::string> next = nextEvent()) received.push_back(*next);

  ASSERT_FALSE(received.empty());
  const std::string dropLine = dropPrefix + std::to_string(received[0].size()) + " bytes";
  EXPECT_EQ(received.size(), 16384 / received[0].size());
  for (const std::string& reply : received) EXPECT_TRUE(reply == received[0]);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), dropLine),
            static_cast<long>(burst - received.size()));
}

}  // namespace
