// The foreground watcher: tells the peer, unasked, which application the user works in.
#pragma once

#include <optional>
#include <string>

#include "platform.h"

// What the previous passes saw; belongs to the watcher's thread.
struct ForegroundState {
  std::optional<DWORD> lastProcessId;  // none until the first pass
  std::string lastTitle;               // as read, before escaping
};

// One pass: queues an "applicationChange" event ("0001-") for `pipe` when the foreground window's
// process or title differs from the last ones seen.
void watchForegroundPass(ForegroundState& state, HANDLE pipe);

// The thread's body: a pass every 500 ms, for the life of the process.
[[noreturn]] void watchForegroundApplication();
