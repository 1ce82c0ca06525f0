// Collects the lines that a child process writes to one of its standard streams.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "peer/wait.h"
#include "peer/win.h"

namespace lark::peer {

class LineReader {
 public:
  // Takes the read end of an anonymous pipe and reads it until `writer` has ended and the pipe
  // is drained. Not until the pipe's end: a helper process of Wine's may hold a copy of the
  // write end for a second longer.
  LineReader(HANDLE readEnd, HANDLE writer);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  std::vector<std::string> lines() const;
  size_t size() const;
  // Index of the first line at or after `from` equal to `line`, once it has arrived.
  std::optional<size_t> waitFor(const std::string& line, milliseconds timeout,
                                size_t from = 0) const;
  // Index of the first line at or after `from` that starts with `prefix`.
  std::optional<size_t> waitForPrefix(const std::string& prefix, milliseconds timeout,
                                      size_t from = 0) const;
  size_t count(const std::string& line) const;
  // Whether the writer has closed the stream (the process ended) and every line is in.
  bool finished() const;
  bool waitUntilFinished(milliseconds timeout) const;
  // Every line so far, one per row, for failure messages.
  std::string dump() const;

 private:
  void run();
  template <class Match>
  std::optional<size_t> waitForMatch(Match match, milliseconds timeout, size_t from) const;

  HANDLE readEnd_;
  HANDLE writer_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace lark::peer
