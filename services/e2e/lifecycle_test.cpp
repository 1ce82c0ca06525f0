// Connecting before and after start-up, one peer per process life, and "forceClose".
#include <string>

#include "peer/cursor.h"
#include "services_fixture.h"

namespace lark::e2e {
namespace {

using peer::ServicesProcess;

// These tests connect on their own.
class LifecycleTest : public ServicesTest {
 protected:
  explicit LifecycleTest(ServicesProcess::Start start = ServicesProcess::Start::kRunning)
      : ServicesTest(/*connect=*/false, start) {}

  void expectServed(POINT at = {42, 24}) {
    ASSERT_TRUE(peer::placeCursor(at));
    send("requestMouseLocation");
    EXPECT_EQ(reply("0103-"), "0103-" + std::to_string(at.x) + "x" + std::to_string(at.y) + "\n");
  }

  void expectForceCloseExitsWithZero() {
    send("forceClose");
    EXPECT_EQ(services_.waitForExit(kExitTimeout), 0u);
    EXPECT_EQ(services_.out().count(kForceCloseLine), 1u);
  }
};

// The process is made but has not run a single instruction yet.
class SuspendedStartTest : public LifecycleTest {
 protected:
  SuspendedStartTest() : LifecycleTest(ServicesProcess::Start::kSuspended) {}
};

TEST_F(SuspendedStartTest, PeerThatCameBeforeThePipesConnectsOnceTheyAreMade) {
  const auto early = peer::openPipe(peer::kEventPipeName, GENERIC_READ, 0, milliseconds(0));
  ASSERT_EQ(early.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(early.lastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  services_.resume();
  ASSERT_TRUE(peer_.connect(kStartTimeout));
  expectServed({17, 71});
  expectForceCloseExitsWithZero();
}

TEST_F(LifecycleTest, PeerThatComesLateIsServed) {
  ASSERT_TRUE(peer::waitUntil([] { return WaitNamedPipeW(peer::kCommandPipeName, 1) != FALSE; },
                              kStartTimeout))
      << "the command pipe never appeared";
  // Long after the connect calls of start-up and several passes of the foreground watcher.
  Sleep(1500);
  ASSERT_TRUE(services_.running());
  ASSERT_TRUE(peer_.connect(kReplyTimeout));
  expectServed();
  send("listSystemProcesses");
  EXPECT_EQ(reply("0104-").rfind("0104-[", 0), 0u);
  expectForceCloseExitsWithZero();
}

TEST_F(LifecycleTest, ForceCloseWithoutAnEventPipePeer) {
  ASSERT_TRUE(peer_.commands.open(kStartTimeout).handle != INVALID_HANDLE_VALUE);
  expectForceCloseExitsWithZero();
}

TEST_F(LifecycleTest, ForceCloseWhileTheWatcherRuns) {
  ASSERT_TRUE(peer_.connect(kStartTimeout));
  expectServed();
  expectForceCloseExitsWithZero();
  EXPECT_TRUE(peer::waitUntil([&] { return peer_.events.broken(); }, kExitTimeout))
      << "the event pipe outlived the process";
}

TEST_F(LifecycleTest, OnePeerPerProcessLife) {
  ASSERT_TRUE(peer_.connect(kStartTimeout));
  expectServed();
  peer_.close();

  // The process polls on without a peer, and its pipes take no second one.
  EXPECT_FALSE(services_.waitForExit(milliseconds(500)));
  peer::PipePeer second;
  EXPECT_FALSE(second.connect(milliseconds(1000)));
  EXPECT_TRUE(services_.running());
  services_.terminate();
}

}  // namespace
}  // namespace lark::e2e
