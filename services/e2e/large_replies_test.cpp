// Replies larger than the event pipe's 16384-byte buffer, and bursts that fill it, through the
// real exe: the twins of the host tests in services/tests/large_replies_test.cpp.
#include <memory>
#include <string>
#include <vector>

#include "peer/test_window.h"
#include "peer/text.h"
#include "services_fixture.h"

namespace lark::e2e {
namespace {

using peer::TestWindow;

constexpr char kDropPrefix[] = "Event pipe full, dropped a 0104- message of ";
constexpr size_t kPipeBuffer = 16384;

// Connects on its own, with the event pipe read through a buffer of the given size.
class LargeRepliesTest : public ServicesTest {
 protected:
  LargeRepliesTest() : ServicesTest(/*connect=*/false) {}

  void connect(DWORD readBuffer) {
    ASSERT_NE(peer_.events.open(kStartTimeout, readBuffer).handle, INVALID_HANDLE_VALUE);
    ASSERT_NE(peer_.commands.open(kStartTimeout).handle, INVALID_HANDLE_VALUE);
  }

  // Windows whose titles are `length` characters long, each naming its number.
  void addWindows(int count, size_t length) {
    for (int i = 0; i < count; ++i) {
      std::wstring title = L"window " + std::to_wstring(i) + L" ";
      title.resize(length, L't');
      titles_.push_back(title);
      windows_.push_back(std::make_unique<TestWindow>(ui_, title));
    }
  }

  // A "0104-" list far larger than the pipe's buffer, with every window added once.
  void expectAllWindows(const std::string& payload) const {
    EXPECT_GT(payload.size(), 30000u);
    EXPECT_EQ(payload.rfind("0104-[{", 0), 0u) << payload.substr(0, 80);
    ASSERT_GE(payload.size(), 3u);
    EXPECT_EQ(payload.substr(payload.size() - 3), ",]\n");
    for (const auto& title : titles_) {
      EXPECT_EQ(occurrences(payload, windowElement(title) + ","), 1u)
          << peer::toUtf8(title.substr(0, 12));
    }
  }

  size_t logged(const std::string& line) const { return services_.out().count(line); }
  size_t loggedWithPrefix(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& line : services_.out().lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // Gives the foreground to a window with a short title and waits for its event, so that no
  // foreground event comes while the test fills the pipe.
  void settleForeground() {
    foreground_ = std::make_unique<TestWindow>(ui_, L"foreground");
    ASSERT_TRUE(foreground_->bringToForeground());
    const auto deadline = peer::Clock::now() + milliseconds(3000);
    while (peer::Clock::now() < deadline) {
      auto event = peer_.events.take("0001-", milliseconds(100));
      if (event && event->text.find(R"("title":"foreground")") != std::string::npos) return;
    }
    FAIL() << "no foreground event for the window \"foreground\"";
  }

  // Waits until the count of "Windows enumed" lines has not changed for `quiet`; returns it.
  size_t waitUntilTheLoopStops(milliseconds quiet) {
    size_t last = logged("Windows enumed");
    auto since = peer::Clock::now();
    const auto deadline = since + kReplyTimeout;
    while (peer::Clock::now() < deadline) {
      Sleep(10);
      const size_t now = logged("Windows enumed");
      if (now != last) {
        last = now;
        since = peer::Clock::now();
      } else if (peer::Clock::now() - since >= quiet) {
        break;
      }
    }
    return last;
  }

  // The "0104-" replies, at most `most`, that arrive within `timeout` of each other.
  std::vector<std::string> replies(size_t most, milliseconds timeout) {
    std::vector<std::string> received;
    while (received.size() < most) {
      auto message = peer_.events.take("0104-", timeout);
      if (!message) break;
      received.push_back(message->text);
    }
    return received;
  }

  peer::UiThread ui_;
  std::vector<std::wstring> titles_;
  std::vector<std::unique_ptr<TestWindow>> windows_;
  std::unique_ptr<TestWindow> foreground_;
};

class HundredWindowsTest : public LargeRepliesTest, public ::testing::WithParamInterface<DWORD> {};

// Far larger than the pipe's buffer: it goes out only into the peer's pending reads, in parts
// when the peer reads into a smaller buffer.
TEST_P(HundredWindowsTest, ListArrivesWhole) {
  connect(GetParam());
  addWindows(100, 300);
  send("listSystemProcesses");
  const std::string payload = reply("0104-", milliseconds(10000));
  settle();
  EXPECT_EQ(loggedWithPrefix("Event pipe full"), 0u);
  expectAllWindows(payload);
}

std::string bufferName(const ::testing::TestParamInfo<DWORD>& info) {
  return "ReadBuffer" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Peers, HundredWindowsTest, ::testing::Values(65536, 4096), bufferName);

// The peer reads the start of a list larger than the pipe's buffer, pauses for a second, then
// reads on: the rest comes without any other command or event to carry it.
TEST_F(LargeRepliesTest, APeerThatPausesInTheMiddleGetsTheRestWithoutOtherTraffic) {
  connect(4096);
  addWindows(100, 300);
  settleForeground();
  peer_.events.pauseWithin("0104-", milliseconds(1000));
  send("listSystemProcesses");
  const std::string payload = reply("0104-", milliseconds(10000));
  EXPECT_TRUE(peer_.events.paused());
  expectAllWindows(payload);
  EXPECT_EQ(loggedWithPrefix("Event pipe full, a 0104- message of "), 1u) << services_.out().dump();
  EXPECT_EQ(loggedWithPrefix("Event pipe full, dropped"), 0u) << services_.out().dump();
}

// Five windows with long titles make replies of about 2.9 KB: a dozen are twice the pipe's
// buffer. The peer stops reading, then asks for them.
class BurstTest : public LargeRepliesTest {
 protected:
  static constexpr int kBurst = 12;

  void SetUp() override {
    LargeRepliesTest::SetUp();
    connect(65536);
    addWindows(5, 500);
    settleForeground();
    peer_.events.hold();
    for (int i = 0; i < kBurst; ++i) send("listSystemProcesses");
  }
};

TEST_F(BurstTest, ThatFillsThePipeArrivesWholeOnceThePeerReads) {
  // The loop stops at the reply that does not fit; the peer reads well within the bound.
  const size_t handled = waitUntilTheLoopStops(milliseconds(150));
  peer_.events.resume();
  EXPECT_LT(handled, static_cast<size_t>(kBurst)) << "the pipe never filled";

  const std::vector<std::string> received = replies(kBurst, kReplyTimeout);
  settle();
  EXPECT_EQ(loggedWithPrefix("Event pipe full"), 0u);
  ASSERT_EQ(received.size(), static_cast<size_t>(kBurst));
  EXPECT_GT(received[0].size() * kBurst, 2 * kPipeBuffer);
  for (const auto& r : received) EXPECT_TRUE(r == received[0]) << r.size() << " bytes";
  for (const auto& title : titles_) EXPECT_EQ(occurrences(received[0], windowElement(title)), 1u);
}

TEST_F(BurstTest, ThePeerDoesNotReadIsKeptAsFarAsItFitsAndTheRestLogged) {
  send("requestMouseLocation#end");
  ASSERT_TRUE(
      services_.out().waitFor(incomingLine("requestMouseLocation#end"), milliseconds(10000)));
  Sleep(200);  // its own reply is written or dropped by then
  peer_.events.resume();

  const std::vector<std::string> received = replies(kBurst, milliseconds(1000));
  ASSERT_FALSE(received.empty());
  size_t bytes = 0;
  for (const auto& r : received) {
    EXPECT_TRUE(r == received[0]) << r.size() << " bytes";
    bytes += r.size();
  }
  EXPECT_LE(bytes, kPipeBuffer);
  const size_t dropped = logged(kDropPrefix + std::to_string(received[0].size()) + " bytes");
  EXPECT_GE(dropped, 1u);
  EXPECT_EQ(received.size() + dropped, static_cast<size_t>(kBurst)) << services_.out().dump();
}

}  // namespace
}  // namespace lark::e2e
