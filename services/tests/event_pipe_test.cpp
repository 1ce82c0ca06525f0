#include "event_pipe.h"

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

TEST_F(EventPipe, MessagesWithoutAPeerAreLost) {
  createPipes();
  connectEventPipe();
  sendEventMessage(eventPipe, "0001-", "{}");  // no peer yet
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
  sendEventMessage(eventPipe, "0103-", "0x0");
}
