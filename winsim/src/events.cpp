#include <condition_variable>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "state.h"

namespace winsim::detail {
namespace {

struct Waiter {
  bool released = false;
};

struct Event {
  std::mutex mutex;
  std::condition_variable changed;
  bool manualReset = false;
  bool signaled = false;
  std::deque<Waiter*> waiters;  // in the order they began to wait
};

// Apart from the machine and its lock: a thread of our code may wait on an event while a test
// resets the machine, and no other call of winsim waits behind an event's waiters.
struct Events {
  std::mutex mutex;
  std::map<std::uintptr_t, std::shared_ptr<Event>> open;
};

Events& events() {
  static Events* const instance = new Events;  // never destroyed, as the machine
  return *instance;
}

// A wait in progress keeps its event, also when its handle is closed meanwhile.
std::shared_ptr<Event> eventOf(HANDLE handle) {
  Events& all = events();
  std::lock_guard guard(all.mutex);
  auto found = all.open.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found != all.open.end()) return found->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

bool closeEvent(HANDLE handle) {
  Events& all = events();
  std::lock_guard guard(all.mutex);
  return all.open.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
}

}  // namespace winsim::detail

using namespace winsim::detail;

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState,
                           LPCSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto event = std::make_shared<Event>();
  event->manualReset = manualReset != FALSE;
  event->signaled = initialState != FALSE;
  std::uintptr_t value = newHandleValue();
  {
    Events& all = events();
    std::lock_guard guard(all.mutex);
    all.open[value] = std::move(event);
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(value);
}

BOOL WINAPI SetEvent(HANDLE handle) {
  std::shared_ptr<Event> event = eventOf(handle);
  if (!event) return FALSE;
  std::lock_guard guard(event->mutex);
  if (event->manualReset) {
    // Every thread waiting now is released, even if the event is reset before it runs.
    event->signaled = true;
    for (Waiter* waiter : event->waiters) waiter->released = true;
    event->waiters.clear();
  } else if (!event->waiters.empty()) {
    event->waiters.front()->released = true;
    event->waiters.pop_front();
  } else {
    event->signaled = true;
  }
  event->changed.notify_all();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE handle) {
  std::shared_ptr<Event> event = eventOf(handle);
  if (!event) return FALSE;
  std::lock_guard guard(event->mutex);
  event->signaled = false;
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<Event> event = eventOf(handle);
  if (!event) return WAIT_FAILED;
  std::unique_lock lock(event->mutex);
  if (event->signaled) {
    if (!event->manualReset) event->signaled = false;
    return WAIT_OBJECT_0;
  }
  if (milliseconds == 0) return WAIT_TIMEOUT;
  Waiter self;
  event->waiters.push_back(&self);
  auto released = [&] { return self.released; };
  if (milliseconds == INFINITE) {
    event->changed.wait(lock, released);
  } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), released)) {
    std::erase(event->waiters, &self);
    return WAIT_TIMEOUT;
  }
  return WAIT_OBJECT_0;
}
