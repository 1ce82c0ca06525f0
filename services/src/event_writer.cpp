// The event pipe's one writer: a queue of messages and the thread that writes them in order.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A sender that waits until its unit has been written or dropped.
struct Waiter {
  std::atomic<bool> settled{false};
};

// Messages that go out adjacent and in order, or not at all; or, with no messages, a mark that a
// waiter is let go once everything queued before it is settled; or the drops of a unit that met
// a full queue, for the writer to log.
struct Unit {
  Unit* next = nullptr;  // towards older units, while on the stack
  HANDLE pipe = nullptr;
  std::vector<std::string> messages;
  std::size_t bytes = 0;
  Waiter* waiter = nullptr;  // cleared once it is let go: it may be gone after that
  std::vector<DropNotice> dropped;
  std::uint64_t ticket = 0;  // the writer's count, in queue order
  bool mark() const { return messages.empty(); }
};

void logDropped(const Unit& unit) {
  for (const std::string& message : unit.messages) logDropped(noticeOf(message));
}

// The unit the writer is at, and how far the pipe has taken it.
struct Current {
  std::unique_ptr<Unit> unit;
  std::size_t message = 0;  // the message being written
  std::size_t offset = 0;   // its bytes the pipe has taken
  bool settled = false;     // its waiter was let go while its rest waits for the peer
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
  Unit& unit = *current.unit;
  const std::string& message = unit.messages[current.message];
  DWORD written = 0;
  if (!WriteFile(unit.pipe, message.data() + current.offset,
                 static_cast<DWORD>(message.size() - current.offset), &written, nullptr)) {
    return Attempt::Failed;
  }
  if (written == 0) return Attempt::Nothing;
  current.offset += std::min<std::size_t>(written, message.size() - current.offset);
  if (current.offset < message.size()) return Attempt::Progress;
  current.offset = 0;
  return ++current.message < unit.messages.size() ? Attempt::Progress : Attempt::Done;
}

// Senders on any thread, the audio system's notification threads among them, hand units to the
// writer without a lock and without waiting: each reserves its bytes in the bound with a
// compare-and-swap, pushes its unit onto a stack with another, and wakes the writer with an
// auto-reset event (a kernel call that neither locks nor waits) only when the writer has said
// that it is about to sleep. The writer takes the whole stack at once and turns it around, so
// units go out in the order their pushes took effect.
//
// Reclamation: senders never read a unit once it is pushed, nor any unit already on the stack
// (a failed push only retries with the top it was handed), and the writer owns what it takes
// with one exchange, no unit of which is still reachable from the stack. So a unit can be freed
// as soon as the writer is done with it, and a freed address that comes back on top does no harm
// (no ABA): a push that meets it links to it as the top it is, and no one pops single units.
class EventWriter {
 public:
  static EventWriter& instance() {
    // Never destroyed: its thread and the notification threads may still use it while the
    // process ends.
    static EventWriter* const writer = start();
    return *writer;
  }

  // False when the queue was full; the drop is then noted for the writer to log when
  // `noteDrop`, and otherwise left to the caller.
  bool queue(std::unique_ptr<Unit> unit, bool noteDrop) {
    if (!reserve(unit->bytes)) {
      if (!noteDrop) return false;
      for (const std::string& message : unit->messages) unit->dropped.push_back(noticeOf(message));
      if (unlogged.fetch_add(unit->dropped.size()) >= noticeLimit) {
        unlogged.fetch_sub(unit->dropped.size());
        return false;
      }
      unit->messages.clear();
      unit->bytes = 0;
      push(std::move(unit));
      return false;
    }
    push(std::move(unit));
    return true;
  }

  // The main thread waits here; the writer lets it go.
  void waitFor(Waiter& waiter) {
    auto settled = [&] { return waiter.settled.load(); };
    if (spinUntil(settled)) return;
    std::unique_lock lock(settleMutex);
    ++blockedWaiters;
    settledChanged.wait(lock, settled);
    --blockedWaiters;
  }

  // A unit may come soon: a writer that sleeps looks for it for a while first.
  void expectUnit() { wakeIfAsleep(); }

 private:
  EventWriter() : wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

  static EventWriter* start() {
    auto* writer = new EventWriter;
    std::thread([writer] { writer->run(); }).detach();
    return writer;
  }

  // A unit that finds the queue empty is taken whatever its size; a mark always is.
  bool reserve(std::size_t bytes) {
    if (bytes == 0) return true;
    std::size_t held = queuedBytes.load(std::memory_order_relaxed);
    do {
      if (held > 0 && held + bytes > eventQueueBytes) return false;
    } while (!queuedBytes.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
  }

  void push(std::unique_ptr<Unit> owned) {
    Unit* unit = owned.release();
    unit->next = top.load(std::memory_order_relaxed);
    // Sequentially consistent, as `asleep` is: a push that comes after the writer said it was
    // about to sleep sees that it did, and otherwise the writer sees the unit before it sleeps.
    while (!top.compare_exchange_weak(unit->next, unit, std::memory_order_seq_cst,
                                      std::memory_order_relaxed)) {
    }
    wakeIfAsleep();
  }

  void wakeIfAsleep() {
    if (asleep.load() && asleep.exchange(false)) {
      if (wake != nullptr) SetEvent(wake);
    }
  }

  void run() {
    std::optional<Current> current;
    HANDLE pipe = nullptr;  // the pipe that `stalled` is about
    bool stalled = false;   // the pipe has taken nothing for the whole bound
    int idle = 0;           // writes in a row that took nothing
    Behind behind;
    for (;;) {
      collect();
      if (!current) {
        std::unique_ptr<Unit> next = take();
        if (!next) {
          waitForWork();
          continue;
        }
        if (next->pipe != pipe) {
          pipe = next->pipe;
          stalled = false;
        }
        current = Current{std::move(next)};
        idle = 0;
      }
      switch (writeSome(*current)) {
        case Attempt::Done:
          if (!current->settled) settle(*current->unit);
          current.reset();
          continue;
        case Attempt::Progress:
          idle = 0;
          stalled = false;
          continue;
        case Attempt::Failed:
          // No peer (not yet, or gone): lost silently, with what was queued for it.
          settle(*current->unit);
          dropQueuedFor(current->unit->pipe);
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
          logDropped(*current->unit);
          settle(*current->unit);
          current.reset();
          continue;
        }
        logStopped(*current);
        current->settled = true;
        settle(*current->unit);
      }
      Sleep(retryPause);
    }
  }

  // Everything pushed so far, into `units` in queue order; the drops among it are logged.
  void collect() {
    Unit* newest = top.exchange(nullptr, std::memory_order_acquire);
    Unit* oldest = nullptr;
    while (newest != nullptr) {
      Unit* next = newest->next;
      newest->next = oldest;
      oldest = newest;
      newest = next;
    }
    while (oldest != nullptr) {
      std::unique_ptr<Unit> unit(oldest);
      oldest = oldest->next;
      if (!unit->dropped.empty()) {
        for (const DropNotice& notice : unit->dropped) logDropped(notice);
        unlogged.fetch_sub(unit->dropped.size());
        continue;
      }
      unit->ticket = ++received;
      units.push_back(std::move(unit));
    }
  }

  // The next unit with messages; the marks before it are settled on the way.
  std::unique_ptr<Unit> take() {
    settleMarks();
    if (units.empty()) return nullptr;
    std::unique_ptr<Unit> unit = std::move(units.front());
    units.pop_front();
    queuedBytes.fetch_sub(unit->bytes, std::memory_order_relaxed);
    return unit;
  }

  void settleMarks() {
    while (!units.empty() && units.front()->mark()) {
      settle(*units.front());
      units.pop_front();
    }
  }

  // Looks for work for a while, then sleeps until a sender wakes it.
  void waitForWork() {
    auto pushed = [&] { return top.load(std::memory_order_relaxed) != nullptr; };
    if (spinUntil(pushed)) return;
    asleep.store(true);
    if (top.load() == nullptr) {
      // Without an event (it could not be made), look again after a pause.
      if (wake != nullptr) {
        WaitForSingleObject(wake, INFINITE);
      } else {
        Sleep(retryPause);
      }
    }
    // A sender that found it asleep has set the event, or is about to: the next wait then
    // returns at once, which costs one more look.
    asleep.store(false);
  }

  void settle(Unit& unit) {
    Waiter* waiter = std::exchange(unit.waiter, nullptr);
    if (waiter == nullptr) return;
    bool wakeWaiters = false;
    {
      std::lock_guard lock(settleMutex);
      waiter->settled = true;
      wakeWaiters = blockedWaiters > 0;
    }
    if (wakeWaiters) settledChanged.notify_all();
  }

  // The units queued behind a failed one for the same pipe, and the marks among them.
  void dropQueuedFor(HANDLE failed) {
    collect();
    while (!units.empty() && (units.front()->mark() || units.front()->pipe == failed)) {
      settle(*units.front());
      queuedBytes.fetch_sub(units.front()->bytes, std::memory_order_relaxed);
      units.pop_front();
    }
  }

  // The first unit queued behind a rest that waits for the peer, and the writes tried since it
  // came to the front.
  struct Behind {
    std::uint64_t ticket = 0;
    int tries = 0;
  };

  // Behind such a rest a unit gets a few tries from when it came, as behind any stuck message,
  // and is then dropped. A mark is let go at once: the rest counts as settled.
  void triedBehindRest(Behind& behind) {
    collect();
    settleMarks();
    if (units.empty()) return;
    if (units.front()->ticket != behind.ticket) {
      behind = Behind{units.front()->ticket, 0};
      return;
    }
    if (++behind.tries < stalledAttempts) return;
    std::unique_ptr<Unit> dropped = take();
    logDropped(*dropped);
    settle(*dropped);
  }

  static void logStopped(const Current& current) {
    const std::string& message = current.unit->messages[current.message];
    logLine("Event pipe full, a " + message.substr(0, 5) + " message of " +
            std::to_string(message.size()) + " bytes stopped after " +
            std::to_string(current.offset) +
            " bytes; the rest goes out when the peer reads on, before any other message");
  }

  // Shared with the senders, without a lock.
  std::atomic<Unit*> top{nullptr};          // the newest unit pushed and not yet collected
  std::atomic<std::size_t> queuedBytes{0};  // reserved by units not yet taken to be written
  std::atomic<std::size_t> unlogged{0};     // drops noted and not yet logged
  std::atomic<bool> asleep{false};          // the writer is about to wait for `wake`
  const HANDLE wake;                        // auto-reset: set when a unit comes to a sleeper
  // The writer's own.
  std::deque<std::unique_ptr<Unit>> units;  // collected, in queue order
  std::uint64_t received = 0;
  // Between the writer and the senders that wait for their units (the main thread only).
  std::mutex settleMutex;
  std::condition_variable settledChanged;
  int blockedWaiters = 0;
};

std::unique_ptr<Unit> unitOf(HANDLE pipe, std::vector<std::string> messages) {
  auto unit = std::make_unique<Unit>();
  unit->pipe = pipe;
  for (const std::string& message : messages) unit->bytes += message.size();
  unit->messages = std::move(messages);
  return unit;
}

}  // namespace

void startEventWriter() { EventWriter::instance(); }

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
  Waiter waiter;
  std::unique_ptr<Unit> unit = unitOf(pipe, {std::move(message)});
  unit->waiter = &waiter;
  if (writer.queue(std::move(unit), false)) {
    writer.waitFor(waiter);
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

void waitForEventMessages() {
  EventWriter& writer = EventWriter::instance();
  Waiter waiter;
  auto mark = std::make_unique<Unit>();
  mark->waiter = &waiter;
  writer.queue(std::move(mark), false);
  writer.waitFor(waiter);
}
