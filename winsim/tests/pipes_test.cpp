#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "measured_under_wine.h"
#include "winsim/control.h"

namespace {

const std::string pipeName = "\\\\.\\pipe\\WinsimTest";

struct Io {
  BOOL ok;
  DWORD error;  // the last error after a failure
  std::string bytes;
};

class Pipes : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }

  static HANDLE create(const std::string& name = pipeName, DWORD outBuffer = measured::pipeBuffer,
                       DWORD maxInstances = PIPE_UNLIMITED_INSTANCES) {
    return CreateNamedPipeA(name.c_str(), measured::pipeOpenMode, measured::pipeMode, maxInstances,
                            outBuffer, measured::pipeBuffer, 0, nullptr);
  }

  static Io read(HANDLE pipe, DWORD size = 1024) {
    std::string buffer(size, '\0');
    DWORD bytesRead = 0xdead;
    BOOL ok = ReadFile(pipe, buffer.data(), size, &bytesRead, nullptr);
    buffer.resize(bytesRead);
    return {ok, ok ? ERROR_SUCCESS : GetLastError(), buffer};
  }

  static Io write(HANDLE pipe, const std::string& message) {
    DWORD written = 0xdead;
    BOOL ok =
        WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    return {ok, ok ? ERROR_SUCCESS : GetLastError(), std::to_string(written)};
  }

  static DWORD connectError(HANDLE pipe) {
    OVERLAPPED overlapped{};
    EXPECT_FALSE(ConnectNamedPipe(pipe, &overlapped));
    return GetLastError();
  }
};

TEST_F(Pipes, CreationRecordsItsArguments) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  ASSERT_NE(CreateNamedPipeA("\\\\.\\pipe\\A", 0x40000003, 0xF, 255, 100, 200, 300, &security),
            INVALID_HANDLE_VALUE);
  ASSERT_NE(create(), INVALID_HANDLE_VALUE);
  std::vector<winsim::PipeCreation> created = winsim::pipeCreations();
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].name, "\\\\.\\pipe\\A");
  EXPECT_EQ(created[0].openMode, 0x40000003u);
  EXPECT_EQ(created[0].pipeMode, 0xFu);
  EXPECT_EQ(created[0].maxInstances, 255u);
  EXPECT_EQ(created[0].outBufferSize, 100u);
  EXPECT_EQ(created[0].inBufferSize, 200u);
  EXPECT_EQ(created[0].defaultTimeOut, 300u);
  EXPECT_TRUE(created[0].securityAttributes);
  EXPECT_FALSE(created[1].securityAttributes);
}

TEST_F(Pipes, AClientMayComeBeforeOrAfterConnectNamedPipe) {
  HANDLE early = create("\\\\.\\pipe\\Early");
  std::optional<winsim::PipeClient> first = winsim::PipeClient::connect("\\\\.\\pipe\\Early");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(connectError(early), ERROR_PIPE_CONNECTED);

  HANDLE late = create("\\\\.\\pipe\\Late");
  EXPECT_EQ(connectError(late), ERROR_PIPE_LISTENING);
  EXPECT_EQ(connectError(late), ERROR_PIPE_LISTENING);
  std::optional<winsim::PipeClient> second = winsim::PipeClient::connect("\\\\.\\pipe\\Late");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(connectError(late), ERROR_PIPE_CONNECTED);

  for (auto [pipe, client] : {std::pair{early, &first}, std::pair{late, &second}}) {
    ASSERT_TRUE((*client)->write("ping"));
    Io got = read(pipe);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.bytes, "ping");
  }
}

TEST_F(Pipes, ReadsAndWritesFollowTheClientsPresence) {
  HANDLE pipe = create();
  EXPECT_EQ(read(pipe).error, ERROR_PIPE_LISTENING);
  EXPECT_EQ(write(pipe, "x").error, ERROR_PIPE_LISTENING);

  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(client.has_value());
  Io none = read(pipe);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error, ERROR_NO_DATA);
  EXPECT_EQ(none.bytes, "");

  ASSERT_TRUE(client->write("one"));
  ASSERT_TRUE(client->write("two"));
  client->close();
  EXPECT_FALSE(client->connected());
  // What the client wrote before it left is still delivered, message by message.
  EXPECT_EQ(read(pipe).bytes, "one");
  Io second = read(pipe);
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.bytes, "two");
  EXPECT_EQ(read(pipe).error, ERROR_BROKEN_PIPE);
  EXPECT_EQ(write(pipe, "x").error, ERROR_NO_DATA);
  EXPECT_EQ(connectError(pipe), ERROR_NO_DATA);
  EXPECT_FALSE(winsim::PipeClient::connect(pipeName).has_value());
}

TEST_F(Pipes, ALongMessageIsReadInPartsWithMoreData) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(client->write("abcdefghij"));
  ASSERT_TRUE(client->write("next"));

  struct Part {
    BOOL ok;
    DWORD error;
    std::string bytes;
  };
  std::vector<Part> parts = {{FALSE, ERROR_MORE_DATA, "abcd"},
                             {FALSE, ERROR_MORE_DATA, "efgh"},
                             {TRUE, ERROR_SUCCESS, "ij"},
                             {TRUE, ERROR_SUCCESS, "next"}};
  for (const Part& part : parts) {
    Io got = read(pipe, 4);
    EXPECT_EQ(got.ok, part.ok) << part.bytes;
    EXPECT_EQ(got.error, part.error) << part.bytes;
    EXPECT_EQ(got.bytes, part.bytes);
  }
}

TEST_F(Pipes, AZeroByteMessageIsAMessageOfItsOwn) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(client->write(""));
  ASSERT_TRUE(client->write("after"));
  Io empty = read(pipe);
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(read(pipe).bytes, "after");

  Io sent = write(pipe, "");
  EXPECT_TRUE(sent.ok);
  EXPECT_EQ(sent.bytes, "0");
  EXPECT_EQ(client->read(), std::optional<std::string>(""));
  EXPECT_EQ(client->read(), std::nullopt);
}

TEST_F(Pipes, AWriteThatDoesNotFitTheOutputBufferIsDropped) {
  HANDLE pipe = create(pipeName, 10);
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  EXPECT_EQ(write(pipe, "123456").bytes, "6");
  Io dropped = write(pipe, "abcde");
  EXPECT_TRUE(dropped.ok);
  EXPECT_EQ(dropped.bytes, "0");
  EXPECT_EQ(write(pipe, "abcd").bytes, "4");  // exactly full
  EXPECT_EQ(client->read(), "123456");
  EXPECT_EQ(write(pipe, "abcde").bytes, "5");
  EXPECT_EQ(client->read(), "abcd");
  EXPECT_EQ(client->read(), "abcde");
  EXPECT_EQ(client->read(), std::nullopt);
}

// Twin: services/e2e/platform_test.cpp, PipeWrites.
TEST_F(Pipes, ServerWritesAsUnderWine) {
  for (const measured::PipeWrite& c : measured::pipeWrites()) {
    SCOPED_TRACE(c.name);
    winsim::reset();
    HANDLE pipe = create();
    std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
    const std::string queued(c.queued, 'q');
    if (!queued.empty()) {
      ASSERT_EQ(write(pipe, queued).bytes, std::to_string(c.queued));
    }
    if (c.pendingRead > 0) client->beginRead(c.pendingRead);

    std::string message(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i) message[i] = static_cast<char>('a' + i % 26);
    SetLastError(0xbeef);
    Io sent = write(pipe, message);
    EXPECT_TRUE(sent.ok);
    EXPECT_EQ(GetLastError(), 0xbeefu);  // left as it was
    EXPECT_EQ(sent.bytes, std::to_string(c.written));

    std::vector<measured::Part> parts;
    std::string got;
    if (c.pendingRead == 0) client->beginRead(measured::laterReads);
    for (auto part = client->endRead(std::chrono::milliseconds(0)); part;
         part = client->endRead(std::chrono::milliseconds(0))) {
      parts.push_back({part->bytes.size(), part->moreData});
      got += part->bytes;
      client->beginRead(measured::laterReads);
    }
    EXPECT_EQ(parts, c.parts);
    ASSERT_GE(got.size(), queued.size());
    EXPECT_EQ(got, queued + message.substr(0, got.size() - queued.size()));  // bytes in order

    // Whatever was lost of a message, the next one arrives alone and whole.
    ASSERT_EQ(write(pipe, "next").bytes, "4");
    EXPECT_EQ(client->read(std::chrono::milliseconds(0), measured::laterReads), "next");
  }
}

// A reader that joins parts gets the whole message when the writer goes on with the rest of
// a write that a pending read took only in part; the part read so far waits in the client.
TEST_F(Pipes, TheRestOfAPartialWriteContinuesTheMessage) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  std::string message(100000, 'm');
  message.back() = 'z';
  // Writes the rest until it is all taken, as a writer that keeps its message whole does.
  auto writeAll = [&](std::size_t offset, std::size_t stopAfter) {
    while (offset < stopAfter) {
      DWORD written = 0;
      WriteFile(pipe, message.data() + offset, static_cast<DWORD>(message.size() - offset),
                &written, nullptr);
      offset += written;
      if (written == 0) std::this_thread::yield();
    }
    return offset;
  };
  std::size_t sent = 0;
  std::thread first([&] { sent = writeAll(0, 1); });
  EXPECT_EQ(client->read(std::chrono::milliseconds(200), 4096), std::nullopt);
  first.join();
  EXPECT_EQ(sent, 4096u);  // the pending read's part; the rest did not fit and is gone

  std::thread rest([&] { writeAll(sent, message.size()); });
  EXPECT_EQ(client->read(std::chrono::milliseconds(5000), 4096), message);
  rest.join();
}

TEST_F(Pipes, DisconnectCutsTheClientAndListensAgainOnlyAfterConnect) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(client->write("unread"));
  ASSERT_TRUE(write(pipe, "unread").ok);

  ASSERT_TRUE(DisconnectNamedPipe(pipe));
  EXPECT_FALSE(client->connected());
  EXPECT_FALSE(client->write("late"));
  EXPECT_EQ(client->read(), std::nullopt);
  EXPECT_EQ(read(pipe).error, ERROR_PIPE_NOT_CONNECTED);  // unread data is discarded
  EXPECT_EQ(write(pipe, "x").error, ERROR_PIPE_NOT_CONNECTED);
  EXPECT_FALSE(DisconnectNamedPipe(pipe));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
  EXPECT_FALSE(winsim::PipeClient::connect(pipeName).has_value());

  EXPECT_EQ(connectError(pipe), ERROR_PIPE_LISTENING);
  std::optional<winsim::PipeClient> again = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->write("fresh"));
  EXPECT_EQ(read(pipe).bytes, "fresh");
  client.reset();  // closing the cut-off end leaves the new connection alone
  EXPECT_TRUE(again->connected());
}

// Twin: services/e2e/platform_test.cpp, PipeInstance.
TEST_F(Pipes, ConnectAndDisconnectThroughAnInstancesLifeAsUnderWine) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client;
  int number = 0;
  for (const measured::PipeLifeStep& step : measured::pipeLife()) {
    SCOPED_TRACE("step " + std::to_string(++number));
    OVERLAPPED overlapped{};
    BOOL ok = TRUE;
    SetLastError(0xbeef);
    switch (step.action) {
      case measured::PipeAction::Connect:
        ok = ConnectNamedPipe(pipe, &overlapped);
        break;
      case measured::PipeAction::Disconnect:
        ok = DisconnectNamedPipe(pipe);
        break;
      case measured::PipeAction::Write:
        ok = write(pipe, "x").ok;
        break;
      case measured::PipeAction::Open:
        client = winsim::PipeClient::connect(pipeName);
        ok = client.has_value() ? TRUE : FALSE;
        break;
      case measured::PipeAction::CloseClient:
        client.reset();
        break;
    }
    EXPECT_EQ(ok, step.ok);
    if (!step.ok && step.action != measured::PipeAction::Open) {
      EXPECT_EQ(GetLastError(), step.error);
    }
  }
}

TEST_F(Pipes, ClientsFindInstancesByNameIgnoringCase) {
  EXPECT_FALSE(winsim::PipeClient::connect(pipeName).has_value());
  HANDLE first = create("\\\\.\\pipe\\Mixed");
  HANDLE second = create("\\\\.\\PIPE\\mixed");
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  std::optional<winsim::PipeClient> a = winsim::PipeClient::connect("\\\\.\\Pipe\\MIXED");
  std::optional<winsim::PipeClient> b = winsim::PipeClient::connect("\\\\.\\pipe\\mixed");
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(winsim::PipeClient::connect("\\\\.\\pipe\\mixed").has_value());  // both busy
  ASSERT_TRUE(a->write("a"));
  ASSERT_TRUE(b->write("b"));
  EXPECT_EQ(read(first).bytes, "a");
  EXPECT_EQ(read(second).bytes, "b");
}

TEST_F(Pipes, OneInstanceOnlyRefusesASecond) {
  ASSERT_NE(create(pipeName, 16384, 1), INVALID_HANDLE_VALUE);
  EXPECT_EQ(create(pipeName, 16384, 1), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
}

TEST_F(Pipes, CallsOnHandlesThatAreNoPipeFailWithInvalidHandle) {
  HANDLE closed = create();
  ASSERT_TRUE(CloseHandle(closed));
  for (HANDLE handle : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), closed}) {
    SetLastError(0);
    EXPECT_EQ(read(handle).error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(write(handle, "x").error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(connectError(handle), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(DisconnectNamedPipe(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Pipes, AClosedServerLeavesItsMessagesToTheClient) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  ASSERT_TRUE(write(pipe, "last words").ok);
  ASSERT_TRUE(CloseHandle(pipe));
  EXPECT_FALSE(client->connected());
  EXPECT_FALSE(client->write("anyone?"));
  EXPECT_EQ(client->read(), "last words");
  EXPECT_EQ(client->read(std::chrono::milliseconds(1000)), std::nullopt);  // no waiting
  EXPECT_FALSE(winsim::PipeClient::connect(pipeName).has_value());
}

TEST_F(Pipes, AClientReadWaitsForAMessageFromAnotherThread) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  std::thread writer([pipe] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    write(pipe, "late");
  });
  EXPECT_EQ(client->read(std::chrono::milliseconds(5000)), "late");
  writer.join();

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client->read(std::chrono::milliseconds(40)), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

TEST_F(Pipes, AMovedClientKeepsTheConnectionAndResetForgetsIt) {
  create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  winsim::PipeClient moved = std::move(*client);
  EXPECT_FALSE(client->connected());
  EXPECT_TRUE(moved.connected());
  winsim::reset();
  EXPECT_FALSE(moved.connected());
  EXPECT_FALSE(moved.write("x"));
  HANDLE fresh = create();
  EXPECT_FALSE(moved.write("x"));  // an old client never reaches a new instance
  EXPECT_EQ(read(fresh).error, ERROR_PIPE_LISTENING);
}

// A held WriteFile waits in the call while the rest of the machine goes on, the client's reads
// and the same pipe's other calls among them; it writes once the hold ends, and reset ends it too.
TEST_F(Pipes, AHeldWriteWaitsAloneUntilTheHoldEnds) {
  HANDLE pipe = create();
  std::optional<winsim::PipeClient> client = winsim::PipeClient::connect(pipeName);
  for (bool byReset : {false, true}) {
    SCOPED_TRACE(byReset ? "ended by reset" : "ended by holdWriteFile(false)");
    if (byReset) {
      pipe = create();
      client = winsim::PipeClient::connect(pipeName);
    }
    const std::size_t traced = winsim::calls().size();
    winsim::holdWriteFile(true);
    Io written{};
    std::thread writer([&] { written = write(pipe, "held"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (winsim::heldWriteFiles() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ASSERT_EQ(winsim::heldWriteFiles(), 1);
    EXPECT_EQ(client->read(std::chrono::milliseconds(20)), std::nullopt);
    EXPECT_EQ(read(pipe).error, ERROR_NO_DATA);
    EXPECT_EQ(winsim::calls().size(), traced);  // not traced while held
    if (byReset) {
      winsim::reset();
    } else {
      winsim::holdWriteFile(false);
    }
    writer.join();
    EXPECT_EQ(winsim::heldWriteFiles(), 0);
    if (byReset) {
      EXPECT_EQ(written.error, ERROR_INVALID_HANDLE);  // its pipe went with the reset
    } else {
      EXPECT_EQ(written.bytes, "4");
      EXPECT_EQ(client->read(std::chrono::milliseconds(0)), "held");
    }
  }
}

}  // namespace
