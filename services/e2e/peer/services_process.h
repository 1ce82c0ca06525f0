// LarkspindleServices.exe started beside this program, its standard output and error
// collected line by line. The process never outlives its owner.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "peer/line_reader.h"
#include "peer/wait.h"
#include "peer/win.h"

namespace lark::peer {

class ServicesProcess {
 public:
  enum class Start { kRunning, kSuspended };

  explicit ServicesProcess(Start start = Start::kRunning);
  // Terminates the process if it still runs.
  ~ServicesProcess();
  ServicesProcess(const ServicesProcess&) = delete;
  ServicesProcess& operator=(const ServicesProcess&) = delete;

  // Whether CreateProcess succeeded; `error()` tells why not.
  bool started() const { return process_ != nullptr; }
  const std::string& error() const { return error_; }

  void resume();
  bool running() const;
  // The exit code once the process has ended within `timeout`; its output is then complete.
  std::optional<DWORD> waitForExit(milliseconds timeout) const;
  // Ends a process that did not stop by itself; true when it had to be killed.
  bool terminate();
  HANDLE handle() const { return process_; }

  const LineReader& out() const { return *stdout_; }
  const LineReader& err() const { return *stderr_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE job_ = nullptr;
  std::string error_;
  std::unique_ptr<LineReader> stdout_;
  std::unique_ptr<LineReader> stderr_;
};

}  // namespace lark::peer
