#include "peer/line_reader.h"

namespace lark::peer {

LineReader::LineReader(HANDLE readEnd, HANDLE writer)
    : readEnd_(readEnd), writer_(writer), thread_([this] { run(); }) {}

LineReader::~LineReader() {
  // The owner ends the writer before this, so the thread is about to finish.
  if (thread_.joinable()) thread_.join();
  CloseHandle(readEnd_);
}

void LineReader::run() {
  std::string partial;
  char buffer[4096];
  while (true) {
    DWORD available = 0;
    if (!PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      const bool ended = writer_ == nullptr || WaitForSingleObject(writer_, 2) == WAIT_OBJECT_0;
      // Whatever the writer wrote before it ended is in the pipe by now.
      if (ended && PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr) &&
          available == 0) {
        break;
      }
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(readEnd_, buffer, sizeof buffer, &got, nullptr)) break;
    partial.append(buffer, got);
    size_t end;
    while ((end = partial.find('\n')) != std::string::npos) {
      std::string line = partial.substr(0, end);
      // The C runtime's text mode writes "\r\n".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      partial.erase(0, end + 1);
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  if (!partial.empty()) lines_.push_back(partial);
  finished_ = true;
  changed_.notify_all();
}

std::vector<std::string> LineReader::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

size_t LineReader::size() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

template <class Match>
std::optional<size_t> LineReader::waitForMatch(Match match, milliseconds timeout,
                                               size_t from) const {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  size_t i = from;
  while (true) {
    for (; i < lines_.size(); ++i) {
      if (match(lines_[i])) return i;
    }
    if (finished_) return std::nullopt;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && i == lines_.size()) {
      return std::nullopt;
    }
  }
}

std::optional<size_t> LineReader::waitFor(const std::string& line, milliseconds timeout,
                                          size_t from) const {
  return waitForMatch([&](const std::string& l) { return l == line; }, timeout, from);
}

std::optional<size_t> LineReader::waitForPrefix(const std::string& prefix, milliseconds timeout,
                                                size_t from) const {
  return waitForMatch([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout, from);
}

size_t LineReader::count(const std::string& line) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& l : lines_) n += l == line ? 1 : 0;
  return n;
}

bool LineReader::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool LineReader::waitUntilFinished(milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return finished_; });
}

std::string LineReader::dump() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const auto& l : lines_) text += "  | " + l + "\n";
  return text;
}

}  // namespace lark::peer
