#include "peer/pipe_client.h"

#include <algorithm>

namespace lark::peer {

OpenResult openPipe(const wchar_t* name, DWORD access, DWORD flags, milliseconds timeout) {
  OpenResult result;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    ++result.attempts;
    result.handle = CreateFileW(name, access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (result.handle != INVALID_HANDLE_VALUE) return result;
    result.lastError = GetLastError();
    // Not there yet (2) or its one instance taken (231): both may change; others will not.
    const bool transient =
        result.lastError == ERROR_FILE_NOT_FOUND || result.lastError == ERROR_PIPE_BUSY;
    if (!transient || Clock::now() >= deadline) return result;
    Sleep(5);
  }
}

OpenResult CommandPipe::open(milliseconds timeout) {
  close();
  OpenResult result = openPipe(kCommandPipeName, GENERIC_WRITE, 0, timeout);
  handle_ = result.handle;
  return result;
}

bool CommandPipe::send(std::string_view bytes, milliseconds timeout) {
  if (!isOpen()) return false;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;
    }
    // A full buffer takes nothing, reporting success; an empty message writes 0 bytes too.
    if (written == bytes.size() || bytes.empty()) return true;
    if (written != 0 || Clock::now() >= deadline) return false;
    Sleep(1);
  }
}

void CommandPipe::close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

OpenResult EventPipe::open(milliseconds timeout, DWORD readBuffer) {
  close();
  // Overlapped, so that the reader thread can be stopped while a read is pending.
  OpenResult result =
      openPipe(kEventPipeName, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_FLAG_OVERLAPPED, timeout);
  if (result.handle == INVALID_HANDLE_VALUE) return result;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(result.handle, &mode, nullptr, nullptr)) {
    result.lastError = GetLastError();
    CloseHandle(result.handle);
    result.handle = INVALID_HANDLE_VALUE;
    return result;
  }
  handle_ = result.handle;
  readBuffer_ = readBuffer;
  {
    std::lock_guard lock(mutex_);
    all_.clear();
    unclaimed_.clear();
    broken_ = false;
  }
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  hold_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  held_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  resumed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  reader_ = std::thread([this] { run(); });
  return result;
}

void EventPipe::hold() {
  if (!reader_.joinable()) return;
  SetEvent(hold_);
  HANDLE waits[] = {held_, stop_};
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
}

void EventPipe::resume() {
  if (!reader_.joinable()) return;
  ResetEvent(hold_);
  SetEvent(resumed_);
}

void EventPipe::pauseWithin(std::string_view prefix, milliseconds pause) {
  std::lock_guard lock(mutex_);
  pausePrefix_ = prefix;
  pause_ = pause;
  paused_ = false;
}

bool EventPipe::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool EventPipe::pauseIfDue(const std::string& message) {
  milliseconds pause{0};
  {
    std::lock_guard lock(mutex_);
    if (pausePrefix_.empty() || message.size() != buffer_.size() ||
        message.rfind(pausePrefix_, 0) != 0) {
      return true;
    }
    pausePrefix_.clear();
    pause = pause_;
  }
  const bool stopped =
      WaitForSingleObject(stop_, static_cast<DWORD>(pause.count())) == WAIT_OBJECT_0;
  std::lock_guard lock(mutex_);
  paused_ = true;
  return !stopped;
}

bool EventPipe::waitWhileHeld() {
  if (WaitForSingleObject(hold_, 0) != WAIT_OBJECT_0) return true;
  SetEvent(held_);
  HANDLE waits[] = {resumed_, stop_};
  return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool EventPipe::addRead(BOOL ok, DWORD error, DWORD got, std::string& message) {
  if (!ok && error != ERROR_MORE_DATA) return false;  // 109: the services process is gone
  message.append(buffer_.data(), got);
  if (!ok) return true;  // the rest of this message follows
  std::lock_guard lock(mutex_);
  Message m{std::move(message), Clock::now(), all_.size()};
  message.clear();
  all_.push_back(m);
  unclaimed_.push_back(std::move(m));
  changed_.notify_all();
  return true;
}

void EventPipe::run() {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::string message;  // the parts of a message read so far
  buffer_.resize(readBuffer_);
  while (true) {
    if (message.empty() && !waitWhileHeld()) break;
    OVERLAPPED overlapped{};
    overlapped.hEvent = done;
    const BOOL started = ReadFile(handle_, buffer_.data(), readBuffer_, nullptr, &overlapped);
    DWORD error = started ? ERROR_SUCCESS : GetLastError();
    if (!started && error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) break;  // 109: gone
    if (error == ERROR_IO_PENDING) {
      // Between messages a hold cancels the read; within one, the message is finished first.
      HANDLE waits[] = {done, stop_, hold_};
      const DWORD count = message.empty() ? 3 : 2;
      const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
      if (woken != WAIT_OBJECT_0) CancelIo(handle_);
      if (woken == WAIT_OBJECT_0 + 1) {
        DWORD ignored = 0;
        GetOverlappedResult(handle_, &overlapped, &ignored, TRUE);
        break;
      }
    }
    // The count, also of a read that completed at once: ReadFile on an overlapped handle does
    // not report it when it ends in ERROR_MORE_DATA.
    DWORD got = 0;
    const BOOL ok = GetOverlappedResult(handle_, &overlapped, &got, TRUE);
    error = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok && error == ERROR_OPERATION_ABORTED) continue;  // cancelled for a hold
    if (!addRead(ok, error, got, message)) break;
    if (!ok && !pauseIfDue(message)) break;
  }
  CloseHandle(done);
  SetEvent(held_);  // a hold of a pipe that broke holds already
  std::lock_guard lock(mutex_);
  broken_ = true;
  changed_.notify_all();
}

void EventPipe::close() {
  if (reader_.joinable()) {
    SetEvent(stop_);
    reader_.join();
  }
  for (HANDLE* event : {&stop_, &hold_, &held_, &resumed_}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

std::optional<EventPipe::Message> EventPipe::take(std::string_view prefix, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
      if (it->text.rfind(prefix, 0) == 0) {
        Message m = std::move(*it);
        unclaimed_.erase(it);
        return m;
      }
    }
    if (broken_ || Clock::now() >= deadline) return std::nullopt;
    changed_.wait_until(lock, deadline);
  }
}

std::vector<EventPipe::Message> EventPipe::all() const {
  std::lock_guard lock(mutex_);
  return all_;
}

size_t EventPipe::countPrefix(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& m : all_) n += m.text.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

bool EventPipe::broken() const {
  std::lock_guard lock(mutex_);
  return broken_;
}

std::string EventPipe::dump() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const auto& m : all_) text += "  > " + m.text.substr(0, 300) + "\n";
  return text;
}

bool PipePeer::connect(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  events.open(timeout);
  if (!events.isOpen()) return false;
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  commands.open(std::max(left, milliseconds(0)));
  return events.isOpen() && commands.isOpen();
}

void PipePeer::close() {
  commands.close();
  events.close();
}

}  // namespace lark::peer
