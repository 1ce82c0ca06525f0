#include <cstdio>
#include <cstdlib>

#include "coreaudio_state.h"
#include "state.h"

namespace winsim::detail {

void trace(Machine& m, std::string line) {
  // A Java test of a host JNI library cannot reach calls(); it reads this file instead.
  if (const char* path = std::getenv("WINSIM_TRACE_FILE"); path != nullptr && *path != '\0') {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs(line.c_str(), file);
      std::fputc('\n', file);
      std::fclose(file);
    }
  }
  if (m.echoTrace) {
    // One write, flushed at once, as our code logs its lines: the two never mix and stay in the
    // order they were made.
    std::string echoed = "winsim: " + line + "\n";
    std::fwrite(echoed.data(), 1, echoed.size(), stdout);
    std::fflush(stdout);
  }
  m.calls.push_back(std::move(line));
}

std::optional<DWORD> takeFault(Machine& m, Call call) {
  auto found = m.faults.find(call);
  if (found == m.faults.end() || found->second.empty()) return std::nullopt;
  FaultArm& arm = found->second.front();
  DWORD error = arm.error;
  if (--arm.times <= 0) found->second.pop_front();
  return error;
}

}  // namespace winsim::detail

namespace winsim {

using detail::Machine;

void reset() {
  // First, unlocked: they wait for a notification under way and release our code's objects.
  detail::resetCoreAudio();
  detail::resetMediaFoundation();
  Machine& m = detail::machine();
  std::lock_guard guard(m.mutex);
  detail::resetPipes(m);
  m.handles.clear();
  m.windows.clear();
  m.foreground = nullptr;
  m.processes.clear();
  m.screen = {0, 0, 1920, 1080};
  m.cursor = {0, 0};
  m.sendInputCalls.clear();
  m.keybdEventCalls.clear();
  m.setCursorPosCalls.clear();
  m.calls.clear();
  m.echoTrace = false;
  m.sleepCalls.clear();
  m.sleepScale = 1.0;
  m.faults.clear();
  m.holdWriteFile = false;
  m.writeFileHold.notify_all();
  m.oemCodePage = 437;
  detail::resetCom(m);
}

std::vector<std::string> calls() { return detail::snapshot(&Machine::calls); }

void echoTrace(bool on) {
  Machine& m = detail::machine();
  std::lock_guard guard(m.mutex);
  m.echoTrace = on;
}

void failNext(Call call, DWORD error, int times) {
  if (times <= 0) return;
  Machine& m = detail::machine();
  std::lock_guard guard(m.mutex);
  // Arms queue up: a second arm of the same call takes effect after the first is used up.
  m.faults[call].push_back({error, times});
}

}  // namespace winsim
