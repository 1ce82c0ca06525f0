#include <chrono>
#include <thread>

#include "state.h"

using namespace winsim::detail;

void WINAPI Sleep(DWORD milliseconds) {
  double scale = 0;
  {
    Machine& m = machine();
    std::lock_guard guard(m.mutex);
    trace(m, "Sleep(" + std::to_string(milliseconds) + ")");
    m.sleepCalls.push_back({std::this_thread::get_id(), milliseconds});
    scale = m.sleepScale;
  }
  // Unlocked: other threads go on while this one sleeps.
  double scaled = static_cast<double>(milliseconds) * scale;
  if (scaled > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(scaled));
  }
}

namespace winsim {

std::vector<SleepCall> sleepCalls() { return detail::snapshot(&Machine::sleepCalls); }

void setSleepScale(double scale) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.sleepScale = scale < 0 ? 0 : scale;
}

}  // namespace winsim
