#include "event_pipe.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "logging.h"

HANDLE commandPipe = nullptr;
HANDLE eventPipe = nullptr;

namespace {

// Each connect record serves exactly one connect call.
OVERLAPPED commandConnect{};
OVERLAPPED eventConnect{};

HANDLE createPipe(LPCSTR name) {
  return CreateNamedPipeA(name,
                          PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,  // 0x40000003
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT |
                              PIPE_REJECT_REMOTE_CLIENTS,  // 0xF: the peer is a local program
                          PIPE_UNLIMITED_INSTANCES,        // 255
                          16384,                           // output buffer
                          16384,                           // input buffer
                          0,                               // the platform's default time-out
                          nullptr);                        // default security
}

}  // namespace

void createPipes() {
  // A pipe that cannot be created leaves an invalid handle: reads fail, messages are lost.
  commandPipe = createPipe("\\\\.\\pipe\\LSWrite");
  eventPipe = createPipe("\\\\.\\pipe\\Larkspindle");
}

// Non-blocking pipes: the call returns at once, whether the peer comes before or after it.
void connectCommandPipe() { ConnectNamedPipe(commandPipe, &commandConnect); }

void connectEventPipe() { ConnectNamedPipe(eventPipe, &eventConnect); }

namespace {

// A message the pipe does not take whole is written again after a pause, until this many writes
// in a row have taken nothing: about half a second, so a peer that pauses for a moment loses
// nothing and one that has stopped reading holds no thread long. Once a message has used up the
// bound, the next ones get a few tries only, until the pipe takes data again: those queued
// behind a stuck one do not each wait the whole bound, and a peer back at its reads still gets
// the message that needs a read of its own to go out.
constexpr DWORD retryPause = 10;
constexpr int retryAttempts = 50;
constexpr int stalledAttempts = 5;

// Non-blocking message-mode WriteFile, as measured under Wine: with no read pending, a message
// that fits the free buffer is taken whole and any other is refused whole (TRUE, 0 bytes
// written). A pending read takes its buffer's worth of a longer message (the reader gets
// ERROR_MORE_DATA) and the rest goes into the buffer if it fits; if not, WriteFile reports only
// the reader's part. So the bytes reported written are the start of one message at the peer,
// and writing the rest continues that message. One writer at a time: another message written
// in between would be read as part of it.
struct EventWriter {
  std::mutex mutex;
  HANDLE pipe = nullptr;   // the pipe the state below belongs to
  std::string unfinished;  // the rest of a message whose start the peer has already read
  bool stalled = false;    // the last message found the pipe taking nothing for the whole bound
};

EventWriter& eventWriter() {
  // Never destroyed: the watcher and notification threads may still write while the process ends.
  static EventWriter* const writer = new EventWriter;
  return *writer;
}

enum class Sent { Whole, Failed, Stuck };

// Writes the bytes from `offset` on until they are all taken, a write fails (no peer connected,
// or the pipe was never made), or `attempts` writes in a row have taken nothing.
Sent writeRest(HANDLE pipe, std::string_view bytes, std::size_t& offset, int attempts) {
  for (int idle = 0; offset < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data() + offset, static_cast<DWORD>(bytes.size() - offset), &written,
                   nullptr)) {
      return Sent::Failed;
    }
    if (written > 0) {
      offset += std::min<std::size_t>(written, bytes.size() - offset);
      idle = 0;
    } else if (++idle < attempts) {
      Sleep(retryPause);
    } else {
      return Sent::Stuck;
    }
  }
  return Sent::Whole;
}

void logDropped(std::string_view code, std::size_t size) {
  logLine("Event pipe full, dropped a " + std::string(code) + " message of " +
          std::to_string(size) + " bytes");
}

}  // namespace

void sendEventMessage(HANDLE pipe, std::string_view code, std::string_view payload) {
  std::string message;
  message.reserve(code.size() + payload.size() + 1);
  message.append(code);
  message.append(payload);
  message.push_back('\n');

  EventWriter& writer = eventWriter();
  std::lock_guard lock(writer.mutex);
  if (writer.pipe != pipe) {
    writer.pipe = pipe;
    writer.unfinished.clear();
    writer.stalled = false;
  }
  const int attempts = writer.stalled ? stalledAttempts : retryAttempts;

  if (!writer.unfinished.empty()) {
    std::size_t offset = 0;
    Sent sent = writeRest(pipe, writer.unfinished, offset, attempts);
    writer.unfinished.erase(0, offset);
    if (sent == Sent::Failed) writer.unfinished.clear();
    if (sent != Sent::Whole) {
      writer.stalled = sent == Sent::Stuck;
      if (writer.stalled) logDropped(code, message.size());
      return;
    }
  }

  std::size_t offset = 0;
  Sent sent = writeRest(pipe, message, offset, attempts);
  writer.stalled = sent == Sent::Stuck;
  if (!writer.stalled) return;
  if (offset == 0) {
    logDropped(code, message.size());
    return;
  }
  // The peer holds the start of this message: its rest must come before any other message.
  writer.unfinished = message.substr(offset);
  logLine("Event pipe full, a " + std::string(code) + " message of " +
          std::to_string(message.size()) + " bytes stopped after " + std::to_string(offset) +
          " bytes; the rest goes out before the next message");
}
