// The peer's ends of the two named pipes of the services process.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "peer/wait.h"
#include "peer/win.h"

namespace lark::peer {

inline constexpr wchar_t kCommandPipeName[] = L"\\\\.\\pipe\\LSWrite";
inline constexpr wchar_t kEventPipeName[] = L"\\\\.\\pipe\\Larkspindle";

// Opens a client end, retrying while the pipe does not exist yet or is busy.
struct OpenResult {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD lastError = 0;
  int attempts = 0;
};
OpenResult openPipe(const wchar_t* name, DWORD access, DWORD flags, milliseconds timeout);

// Writes commands, one pipe message each.
class CommandPipe {
 public:
  CommandPipe() = default;
  ~CommandPipe() { close(); }
  CommandPipe(const CommandPipe&) = delete;
  CommandPipe& operator=(const CommandPipe&) = delete;

  OpenResult open(milliseconds timeout);
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // One message with exactly these bytes; waits while the pipe's buffer is full.
  bool send(std::string_view bytes, milliseconds timeout = milliseconds(5000));
  void close();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Reads replies and events on a thread of its own, in message read mode.
class EventPipe {
 public:
  struct Message {
    std::string text;
    Clock::time_point at;
    size_t seq;  // position in arrival order
  };

  EventPipe() = default;
  ~EventPipe() { close(); }
  EventPipe(const EventPipe&) = delete;
  EventPipe& operator=(const EventPipe&) = delete;

  // Reads go into a buffer of `readBuffer` bytes; a longer message comes in parts, which are
  // joined.
  OpenResult open(milliseconds timeout, DWORD readBuffer = 65536);
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void close();

  // Stops reading: returns once no read is pending, so the pipe's buffer fills up. A message
  // whose first part was read is finished first.
  void hold();
  void resume();
  // The next message that starts with `prefix` and comes in more than one part: after its first
  // part the reader waits `pause` before it reads on, as a peer held up mid-message would.
  void pauseWithin(std::string_view prefix, milliseconds pause);
  // Whether that pause has been taken.
  bool paused() const;

  // Takes the oldest unclaimed message that starts with `prefix`, waiting for it.
  std::optional<Message> take(std::string_view prefix, milliseconds timeout);
  // Every message received so far, claimed or not, in arrival order.
  std::vector<Message> all() const;
  size_t countPrefix(std::string_view prefix) const;
  // Whether the services process's end has gone away.
  bool broken() const;
  std::string dump() const;

 private:
  void run();
  // Waits while held; false when stopped meanwhile.
  bool waitWhileHeld();
  // Adds one completed read to the message being joined and queues the message once it is
  // whole; false when the pipe has broken.
  bool addRead(BOOL ok, DWORD error, DWORD got, std::string& message);
  // Takes the pause of pauseWithin when `message` is the first part of its message; false when
  // stopped meanwhile.
  bool pauseIfDue(const std::string& message);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD readBuffer_ = 65536;
  HANDLE stop_ = nullptr;
  HANDLE hold_ = nullptr;     // manual reset: set while the reader is to hold
  HANDLE held_ = nullptr;     // the reader has stopped for the hold, or has ended
  HANDLE resumed_ = nullptr;  // the hold is over
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> buffer_;  // the reader thread's
  std::vector<Message> all_;
  std::deque<Message> unclaimed_;
  bool broken_ = false;
  std::string pausePrefix_;  // empty: no pause due
  milliseconds pause_{0};
  bool paused_ = false;
};

// Both pipes, opened the way the application opens them.
struct PipePeer {
  CommandPipe commands;
  EventPipe events;
  // Opens the event pipe, then the command pipe; true when both are open.
  bool connect(milliseconds timeout);
  void close();
};

}  // namespace lark::peer
