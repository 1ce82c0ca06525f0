#include "event_pipe.h"

#include <thread>

#include "services_fixture.h"

using EventPipe = ServicesTest;

TEST_F(EventPipe, BothPipesAreCreatedWithTheSameParameters) {
  createPipes();
  std::vector<winsim::PipeCreation> created = winsim::pipeCreations();
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].name, commandPipeName);
  EXPECT_EQ(created[1].name, eventPipeName);
  for (const winsim::PipeCreation& pipe : created) {
    EXPECT_EQ(pipe.openMode, 0x40000003u);
    EXPECT_EQ(pipe.pipeMode, 0xFu);  // message type and read mode, non-blocking, local only
    EXPECT_EQ(pipe.maxInstances, 255u);
    EXPECT_EQ(pipe.outBufferSize, 16384u);
    EXPECT_EQ(pipe.inBufferSize, 16384u);
    EXPECT_EQ(pipe.defaultTimeOut, 0u);
    EXPECT_FALSE(pipe.securityAttributes);
  }
}

TEST_F(EventPipe, AMessageIsOneWriteEndedByALineFeed) {
  connectPeer();
  sendEventMessage(eventPipe, "0103-", "12x34");
  sendEventMessage(eventPipe, "0104-", "");
  EXPECT_EQ(nextEvent(), "0103-12x34\n");
  EXPECT_EQ(nextEvent(), "0104-\n");
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(EventPipe, MessagesWithoutAPeerAreLostAtOnceAndSilently) {
  enum class Peer { NotYetConnected, ClosedItsEnd, Disconnected };
  for (Peer peer : {Peer::NotYetConnected, Peer::ClosedItsEnd, Peer::Disconnected}) {
    SCOPED_TRACE(static_cast<int>(peer));
    winsim::reset();
    createPipes();
    connectEventPipe();
    if (peer != Peer::NotYetConnected) eventClient = winsim::PipeClient::connect(eventPipeName);
    if (peer == Peer::ClosedItsEnd) eventClient->close();
    if (peer == Peer::Disconnected) DisconnectNamedPipe(eventPipe);
    startLog();
    sendEventMessage(eventPipe, "0001-", "{}");
    sendEventMessage(eventPipe, "0104-", std::string(40000, 'x'));
    EXPECT_EQ(logText(), "");
    EXPECT_TRUE(winsim::sleepCalls().empty());  // not retried
  }
  // A peer that connects later gets only what is sent from then on.
  winsim::reset();
  createPipes();
  connectEventPipe();
  sendEventMessage(eventPipe, "0001-", "{}");
  eventClient = winsim::PipeClient::connect(eventPipeName);
  ASSERT_TRUE(eventClient.has_value());
  sendEventMessage(eventPipe, "0001-", "{\"n\":2}");
  EXPECT_EQ(nextEvent(), "0001-{\"n\":2}\n");
  EXPECT_EQ(nextEvent(), std::nullopt);
}

TEST_F(EventPipe, APipeThatCannotBeCreatedLosesEverythingQuietly) {
  winsim::failNext(winsim::Call::CreateNamedPipeA, ERROR_ACCESS_DENIED, 2);
  createPipes();
  EXPECT_EQ(eventPipe, INVALID_HANDLE_VALUE);
  connectCommandPipe();
  connectEventPipe();
  startLog();
  sendEventMessage(eventPipe, "0103-", "0x0");
  EXPECT_EQ(logText(), "");
  EXPECT_TRUE(winsim::sleepCalls().empty());
}

namespace {

// A payload whose bytes tell their place, so that a lost or repeated piece shows.
std::string numbered(std::size_t size) {
  std::string text;
  for (std::size_t n = 0; text.size() < size; ++n) text += std::to_string(n) + ",";
  text.resize(size);
  return text;
}

}  // namespace

// Larger than the pipe's 16384-byte buffer, the message goes out only into a pending read, in
// the reader's parts when its buffer is smaller; the peer joins them into the whole message.
TEST_F(EventPipe, AMessageLargerThanThePipeReachesAReadingPeerWhole) {
  const std::string payload = numbered(100000);
  for (std::size_t buffer :
       {winsim::PipeClient::anySize, std::size_t{65536}, std::size_t{4096}, std::size_t{1000}}) {
    SCOPED_TRACE("read buffer " + std::to_string(buffer));
    winsim::reset();
    winsim::setSleepScale(1);  // real pauses: the reader needs time to come back
    connectPeer();
    std::optional<std::string> received;
    std::thread peer([&] { received = eventClient->read(std::chrono::seconds(20), buffer); });
    startLog();
    sendEventMessage(eventPipe, "0104-", payload);
    peer.join();
    EXPECT_EQ(logText(), "");
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(*received == "0104-" + payload + "\n") << received->size() << " bytes";
  }
}

// While the peer reads nothing: the messages that fit are kept for it; the next one waits about
// half a second (49 pauses of 10 ms) and is dropped with a line; those after it get five tries
// each (4 pauses) until the pipe takes data again.
TEST_F(EventPipe, APeerThatDoesNotReadLosesWhatDoesNotFitOneLineEach) {
  connectPeer();
  const std::string payload(4000 - 6, 'p');  // 4000 bytes a message: four fit
  startLog();
  for (int i = 0; i < 7; ++i) sendEventMessage(eventPipe, "0104-", payload);
  std::vector<std::string> lines = logLines();
  EXPECT_EQ(lines,
            std::vector<std::string>(3, "Event pipe full, dropped a 0104- message of 4000 bytes"));
  std::vector<winsim::SleepCall> sleeps = winsim::sleepCalls();
  EXPECT_EQ(sleeps.size(), 49u + 2 * 4u);
  for (const winsim::SleepCall& sleep : sleeps) EXPECT_EQ(sleep.milliseconds, 10u);

  for (int i = 0; i < 4; ++i) EXPECT_EQ(nextEvent(), "0104-" + payload + "\n");
  EXPECT_EQ(nextEvent(), std::nullopt);
  // Read at last: the next message goes out at its first try.
  sendEventMessage(eventPipe, "0001-", "{}");
  EXPECT_EQ(nextEvent(), "0001-{}\n");
  EXPECT_EQ(winsim::sleepCalls().size(), 49u + 2 * 4u);
}

// A peer that stops in the middle of a message holds its first part: the sender is let go after
// the bound, and the rest goes out as soon as the peer reads on, before the message queued
// behind it, so the peer never joins two messages into one.
TEST_F(EventPipe, TheRestOfAStalledMessageGoesOutBeforeAnyOther) {
  winsim::setSleepScale(1);
  connectPeer();
  const std::string payload = numbered(60000);
  const std::string message = "0104-" + payload + "\n";
  eventClient->beginRead(4096);  // one read, then the peer stops
  startLog();
  sendEventMessage(eventPipe, "0104-", payload);
  EXPECT_EQ(logText(),
            "Event pipe full, a 0104- message of 60006 bytes stopped after 4096 bytes; "
            "the rest goes out when the peer reads on, before any other message\n");
  std::optional<winsim::PipeClient::ReadPart> first =
      eventClient->endRead(std::chrono::milliseconds(0));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->moreData);

  eventClient->beginRead(65536);  // the peer reads on
  postEventMessage(eventPipe, "0001-", "{}");
  std::optional<winsim::PipeClient::ReadPart> rest = eventClient->endRead(std::chrono::seconds(5));
  ASSERT_TRUE(rest.has_value());
  EXPECT_FALSE(rest->moreData);
  EXPECT_TRUE(first->bytes + rest->bytes == message);
  EXPECT_EQ(nextEvent(), "0001-{}\n");
}

// What was queued behind a full pipe goes with the peer when it closes its end: silently, and
// not to a peer that comes to the same pipe instance afterwards.
TEST_F(EventPipe, WhatWasQueuedForAPeerThatLeftIsDroppedSilently) {
  connectPeer();
  const std::string payload(4000 - 6, 'p');
  for (int i = 0; i < 4; ++i) sendEventMessage(eventPipe, "0104-", payload);  // the pipe is full
  winsim::setSleepScale(10);  // the bound lasts 5 s: nothing is dropped for being stuck
  startLog();
  postEventMessage(eventPipe, "0001-", "{\"n\":1}");
  postEventMessage(eventPipe, "0001-", "{\"n\":2}");
  eventClient->close();
  waitForEventMessages();
  EXPECT_EQ(logText(), "");

  DisconnectNamedPipe(eventPipe);
  connectEventPipe();
  eventClient = winsim::PipeClient::connect(eventPipeName);
  ASSERT_TRUE(eventClient.has_value());
  winsim::setSleepScale(0);
  sendEventMessage(eventPipe, "0001-", "{\"n\":3}");
  EXPECT_EQ(nextEvent(), "0001-{\"n\":3}\n");
  EXPECT_EQ(nextEvent(), std::nullopt);
}

// Writers on several threads (replies, the foreground watcher, notifications) never put a
// message between the parts of another.
TEST_F(EventPipe, MessagesFromSeveralThreadsArriveWhole) {
  winsim::setSleepScale(1);
  connectPeer();
  const std::string large = "0104-" + numbered(50000) + "\n";
  constexpr int smallCount = 40;
  std::vector<std::string> received;
  std::thread peer([&] {
    while (received.size() < smallCount + 2) {
      std::optional<std::string> next = eventClient->read(std::chrono::seconds(20), 4096);
      if (!next) break;
      received.push_back(*next);
    }
  });
  std::thread replies([&] {
    for (int i = 0; i < 2; ++i)
      sendEventMessage(eventPipe, "0104-", large.substr(5, large.size() - 6));
  });
  std::thread events([] {
    for (int i = 0; i < smallCount; ++i) {
      sendEventMessage(eventPipe, "0201-", "{\"n\":" + std::to_string(i) + "}");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // spread over the large ones
    }
  });
  replies.join();
  events.join();
  peer.join();
  int large_ = 0;
  int next = 0;
  for (const std::string& m : received) {
    if (m == large) {
      ++large_;
    } else {
      EXPECT_EQ(m, "0201-{\"n\":" + std::to_string(next++) + "}\n");
    }
  }
  EXPECT_EQ(large_, 2);
  EXPECT_EQ(next, smallCount);
}
