#include "command_loop.h"

#include <algorithm>
#include <array>
#include <string>

#include "command_table.h"
#include "event_pipe.h"
#include "logging.h"

namespace {

constexpr DWORD readBufferSize = 1024;
constexpr DWORD idlePause = 10;

using ReadBuffer = std::array<char, readBufferSize>;

// Reads the pieces of an oversized message until its last one (a read that succeeds) or a read
// that fails otherwise, so its tail never runs as a command of its own.
void discardRestOfMessage(ReadBuffer& buffer) {
  for (;;) {
    DWORD bytesRead = 0;
    if (ReadFile(commandPipe, buffer.data(), readBufferSize, &bytesRead, nullptr)) return;
    if (GetLastError() != ERROR_MORE_DATA) return;
  }
}

}  // namespace

bool commandLoopStep() {
  ReadBuffer buffer{};
  DWORD bytesRead = 0;
  if (!ReadFile(commandPipe, buffer.data(), readBufferSize, &bytesRead, nullptr)) {
    if (GetLastError() != ERROR_MORE_DATA) return false;
    discardRestOfMessage(buffer);
    logLine("Discarded a message longer than 1024 bytes");
    return true;
  }
  expectEventMessage();  // while the command runs
  auto end = buffer.begin() + std::min(bytesRead, readBufferSize);
  std::string text(buffer.begin(), std::find(buffer.begin(), end, '\0'));
  logLine("Incoming message: " + text + "|");
  handleCommand(text);
  return true;
}

void runCommandLoop() {
  for (;;) {
    if (!commandLoopStep()) Sleep(idlePause);
  }
}
