// The event pipe's one writer: a queue of messages and the thread that writes them in order.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "event_pipe.h"
#include "logging.h"

namespace {

// A message the pipe does not take whole is written again after a pause, until this many writes
// in a row have taken nothing: about half a second, so a peer that pauses for a moment loses
// nothing. Once a message has used up the bound, the next ones get a few tries only, until the
// pipe takes data again: those queued behind a stuck one do not each wait the whole bound, and a
// peer back at its reads still gets the message that needs a read of its own to go out.
constexpr DWORD retryPause = 10;
constexpr int retryAttempts = 50;
constexpr int stalledAttempts = 5;

// The writer and a sender waiting for its reply each look for a while before they block: under
// Wine every wait and wake-up of a blocked thread is a round trip to the Wine server, dearer than
// the write itself, and a burst of commands keeps both busy in turn.
constexpr auto spinTime = std::chrono::milliseconds(1);

template <class Ready>
bool spinUntil(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + spinTime;
  do {
    if (ready()) return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < until);
  return ready();
}

// Drops that wait for the writer to log them; beyond this many (its standard output blocked)
// they are not listed.
constexpr std::size_t noticeLimit = 4096;

// Messages that go out adjacent and in order, or not at all.
struct Unit {
  HANDLE pipe = nullptr;
  std::vector<std::string> messages;
  std::size_t bytes = 0;
  std::uint64_t ticket = 0;
};

struct DropNotice {
  std::array<char, 5> code;
  std::size_t size;
};

DropNotice noticeOf(const std::string& message) {
  DropNotice notice{{}, message.size()};
  std::copy_n(message.begin(), std::min(message.size(), notice.code.size()), notice.code.begin());
  return notice;
}

void logDropped(const DropNotice& dropped) {
  logLine("Event pipe full, dropped a " + std::string(dropped.code.begin(), dropped.code.end()) +
          " message of " + std::to_string(dropped.size) + " bytes");
}

void logDropped(const Unit& unit) {
  for (const std::string& message : unit.messages) logDropped(noticeOf(message));
}

// The unit the writer is at, and how far the pipe has taken it.
struct Current {
  Unit unit;
  std::size_t message = 0;  // the message being written
  std::size_t offset = 0;   // its bytes the pipe has taken
  bool settled = false;     // its waiters were let go while its rest waits for the peer
  bool begun() const { return message > 0 || offset > 0; }
};

enum class Attempt { Done, Progress, Nothing, Failed };

// Non-blocking message-mode WriteFile, as measured under Wine: with no read pending, a message
// that fits the free buffer is taken whole and any other is refused whole (TRUE, 0 bytes
// written). A pending read takes its buffer's worth of a longer message (the reader gets
// ERROR_MORE_DATA) and the rest goes into the buffer if it fits; if not, WriteFile reports only
// the reader's part. So the bytes reported written are the start of one message at the peer,
// and writing the rest continues that message: nothing else may be written in between.
Attempt writeSome(Current& current) {
  const std::string& message = current.unit.messages[current.message];
  DWORD written = 0;
  if (!WriteFile(current.unit.pipe, message.data() + current.offset,
                 static_cast<DWORD>(message.size() - current.offset), &written, nullptr)) {
    return Attempt::Failed;
  }
  if (written == 0) return Attempt::Nothing;
  current.offset += std::min<std::size_t>(written, message.size() - current.offset);
  if (current.offset < message.size()) return Attempt::Progress;
  current.offset = 0;
  return ++current.message < current.unit.messages.size() ? Attempt::Progress : Attempt::Done;
}

class EventWriter {
 public:
  static EventWriter& instance() {
    // Never destroyed: its thread and the notification threads may still use it while the
    // process ends.
    static EventWriter* const writer = start();
    return *writer;
  }

  // The unit's ticket, or nothing when the queue was full; the drop is then noted for the
  // writer to log when `noteDrop`, and otherwise left to the caller.
  std::optional<std::uint64_t> queue(Unit unit, bool noteDrop) {
    std::optional<std::uint64_t> ticket;
    bool wake = false;
    {
      std::lock_guard lock(mutex);
      if (queuedBytes > 0 && queuedBytes + unit.bytes > eventQueueBytes) {
        for (const std::string& message : unit.messages) {
          if (noteDrop && notices.size() < noticeLimit) notices.push_back(noticeOf(message));
        }
      } else {
        ticket = unit.ticket = ++issued;
        queuedBytes += unit.bytes;
        units.push_back(std::move(unit));
      }
      hasWork = !units.empty() || !notices.empty();
      wake = writerBlocked;
    }
    if (wake) work.notify_one();
    return ticket;
  }

  void waitFor(std::uint64_t ticket) {
    auto settled = [&] { return settledUpTo.load() >= ticket; };
    if (spinUntil(settled)) return;
    std::unique_lock lock(mutex);
    ++blockedWaiters;
    settledChanged.wait(lock, settled);
    --blockedWaiters;
  }

  void expectUnit() {
    {
      std::lock_guard lock(mutex);
      if (!writerBlocked || headsUp) return;
      headsUp = true;
    }
    work.notify_one();
  }

  void waitForAll() {
    std::uint64_t last = 0;
    {
      std::lock_guard lock(mutex);
      last = issued;
    }
    waitFor(last);
  }

 private:
  EventWriter() = default;

  static EventWriter* start() {
    auto* writer = new EventWriter;
    std::thread([writer] { writer->run(); }).detach();
    return writer;
  }

  void run() {
    std::optional<Current> current;
    HANDLE pipe = nullptr;  // the pipe that `stalled` is about
    bool stalled = false;   // the pipe has taken nothing for the whole bound
    int idle = 0;           // writes in a row that took nothing
    Behind behind;
    for (;;) {
      logNotices();
      if (!current) {
        std::optional<Unit> next = take();
        if (!next) continue;
        if (next->pipe != pipe) {
          pipe = next->pipe;
          stalled = false;
        }
        current = Current{std::move(*next)};
        idle = 0;
      }
      switch (writeSome(*current)) {
        case Attempt::Done:
          if (!current->settled) settle(current->unit.ticket);
          current.reset();
          continue;
        case Attempt::Progress:
          idle = 0;
          stalled = false;
          continue;
        case Attempt::Failed:
          // No peer (not yet, or gone): lost silently, with what was queued for it.
          dropQueuedFor(current->unit);
          current.reset();
          continue;
        case Attempt::Nothing:
          break;
      }
      if (current->settled) {
        triedBehindRest(behind);
      } else if (++idle >= (stalled ? stalledAttempts : retryAttempts)) {
        idle = 0;
        stalled = true;
        if (!current->begun()) {
          logDropped(current->unit);
          settle(current->unit.ticket);
          current.reset();
          continue;
        }
        logStopped(*current);
        current->settled = true;
        settle(current->unit.ticket);
      }
      Sleep(retryPause);
    }
  }

  // The next unit, waiting for one; nothing when drops to log came first.
  std::optional<Unit> take() {
    for (;;) {
      spinUntil([&] { return hasWork.load(); });
      std::unique_lock lock(mutex);
      writerBlocked = true;
      work.wait(lock, [&] { return !units.empty() || !notices.empty() || headsUp; });
      writerBlocked = false;
      headsUp = false;
      if (!units.empty()) {
        Unit unit = std::move(units.front());
        units.pop_front();
        queuedBytes -= unit.bytes;
        hasWork = !units.empty() || !notices.empty();
        return unit;
      }
      if (!notices.empty()) return std::nullopt;
    }
  }

  void logNotices() {
    std::vector<DropNotice> taken;
    {
      std::lock_guard lock(mutex);
      if (notices.empty()) return;
      taken.swap(notices);
      hasWork = !units.empty();
    }
    for (const DropNotice& notice : taken) logDropped(notice);
  }

  void settle(std::uint64_t ticket) {
    bool wake = false;
    {
      std::lock_guard lock(mutex);
      settledUpTo = std::max(settledUpTo.load(), ticket);
      wake = blockedWaiters > 0;
    }
    if (wake) settledChanged.notify_all();
  }

  // The failed unit and the units queued behind it for the same pipe.
  void dropQueuedFor(const Unit& failed) {
    std::uint64_t last = failed.ticket;
    {
      std::lock_guard lock(mutex);
      while (!units.empty() && units.front().pipe == failed.pipe) {
        last = units.front().ticket;
        queuedBytes -= units.front().bytes;
        units.pop_front();
      }
      hasWork = !units.empty() || !notices.empty();
    }
    settle(last);
  }

  // The first unit queued behind a rest that waits for the peer, and the writes tried since it
  // came to the front.
  struct Behind {
    std::uint64_t ticket = 0;
    int tries = 0;
  };

  // Behind such a rest a unit gets a few tries from when it came, as behind any stuck message,
  // and is then dropped.
  void triedBehindRest(Behind& behind) {
    std::optional<Unit> dropped;
    {
      std::lock_guard lock(mutex);
      if (units.empty()) return;
      if (units.front().ticket != behind.ticket) {
        behind = Behind{units.front().ticket, 0};
        return;
      }
      if (++behind.tries < stalledAttempts) return;
      dropped = std::move(units.front());
      units.pop_front();
      queuedBytes -= dropped->bytes;
      hasWork = !units.empty() || !notices.empty();
    }
    logDropped(*dropped);
    settle(dropped->ticket);
  }

  static void logStopped(const Current& current) {
    const std::string& message = current.unit.messages[current.message];
    logLine("Event pipe full, a " + message.substr(0, 5) + " message of " +
            std::to_string(message.size()) + " bytes stopped after " +
            std::to_string(current.offset) +
            " bytes; the rest goes out when the peer reads on, before any other message");
  }

  std::mutex mutex;  // held only to queue, take or settle, never across a write or a pause
  std::condition_variable work;            // a unit or a drop to log has come
  std::condition_variable settledChanged;  // a unit was written or dropped
  std::deque<Unit> units;
  std::size_t queuedBytes = 0;
  std::vector<DropNotice> notices;
  std::uint64_t issued = 0;  // the last ticket given out
  // Written under the lock; the spinning sides read them without it.
  std::atomic<std::uint64_t> settledUpTo{0};  // every unit up to this ticket is settled
  std::atomic<bool> hasWork{false};           // units or notices wait
  bool writerBlocked = false;                 // in work.wait: a new unit must wake it
  bool headsUp = false;                       // a unit is expected: look for it before blocking
  int blockedWaiters = 0;                     // senders in settledChanged.wait
};

Unit unitOf(HANDLE pipe, std::vector<std::string> messages) {
  Unit unit;
  unit.pipe = pipe;
  for (const std::string& message : messages) unit.bytes += message.size();
  unit.messages = std::move(messages);
  return unit;
}

}  // namespace

std::string eventMessage(std::string_view code, std::string_view payload) {
  std::string message;
  message.reserve(code.size() + payload.size() + 1);
  message.append(code);
  message.append(payload);
  message.push_back('\n');
  return message;
}

void sendEventMessage(HANDLE pipe, std::string_view code, std::string_view payload) {
  std::string message = eventMessage(code, payload);
  const DropNotice dropped = noticeOf(message);
  EventWriter& writer = EventWriter::instance();
  std::optional<std::uint64_t> ticket = writer.queue(unitOf(pipe, {std::move(message)}), false);
  if (ticket) {
    writer.waitFor(*ticket);
  } else {
    logDropped(dropped);
  }
}

void postEventMessages(HANDLE pipe, std::vector<std::string> messages) {
  if (messages.empty()) return;
  EventWriter::instance().queue(unitOf(pipe, std::move(messages)), true);
}

void postEventMessage(HANDLE pipe, std::string_view code, std::string_view payload) {
  std::vector<std::string> messages;
  messages.push_back(eventMessage(code, payload));
  postEventMessages(pipe, std::move(messages));
}

void expectEventMessage() { EventWriter::instance().expectUnit(); }

void waitForEventMessages() { EventWriter::instance().waitForAll(); }
