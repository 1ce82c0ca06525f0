// Speed and footprint of LarkspindleServices.exe seen from a peer on its real pipes: the
// "requestMouseLocation" and "listWindowsSourceOut" round trips, a burst of commands sent back to
// back, and the process's CPU time and memory while it idles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peer/pipe_client.h"
#include "peer/services_process.h"
#include "peer/wait.h"

namespace {

using lark::peer::Clock;
using lark::peer::milliseconds;
using Millis = std::chrono::duration<double, std::milli>;

constexpr char kRoundTripCommand[] = "requestMouseLocation";
constexpr char kListCommand[] = "listWindowsSourceOut";
constexpr milliseconds kStartTimeout{20000};
constexpr milliseconds kReplyTimeout{5000};

struct Settings {
  int roundTrips = 1000;
  int listRoundTrips = 200;
  int burst = 10000;
  int idleSeconds = 10;
};

Settings parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--round-trips") == 0) s.roundTrips = std::max(value, 1);
    if (std::strcmp(argv[i], "--list-round-trips") == 0) s.listRoundTrips = std::max(value, 1);
    if (std::strcmp(argv[i], "--burst") == 0) s.burst = std::max(value, 1);
    if (std::strcmp(argv[i], "--idle-seconds") == 0) s.idleSeconds = std::max(value, 1);
  }
  return s;
}

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
  const auto rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// `count` commands, each sent once the reply (with this code) to the one before has come.
bool roundTrips(lark::peer::PipePeer& peer, int count, const char* label,
                const char* command = kRoundTripCommand, const char* replyCode = "0103-") {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (!peer.commands.send(command) || !peer.events.take(replyCode, kReplyTimeout)) {
      std::printf("round trip %d: no reply within %lld ms\n", i,
                  static_cast<long long>(kReplyTimeout.count()));
      return false;
    }
    times.push_back(Millis(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%s \"%s\" (%d): median %.3f ms, p99 %.3f ms, min %.3f ms, max %.3f ms\n", label,
              command, count, percentile(times, 50), percentile(times, 99), times.front(),
              times.back());
  return true;
}

// Replies are counted until all are in or none has come for a while: a reply that finds the
// event pipe's buffer full is dropped by the services process.
void burst(lark::peer::PipePeer& peer, int count) {
  const size_t before = peer.events.countPrefix("0103-");
  const auto start = Clock::now();
  int sent = 0;
  for (; sent < count; ++sent) {
    if (!peer.commands.send(kRoundTripCommand)) break;
  }
  const auto written = Clock::now();
  size_t got = 0;
  auto lastProgress = Clock::now();
  auto lastReply = lastProgress;
  while (got < static_cast<size_t>(sent) && Clock::now() - lastProgress < milliseconds(2000)) {
    const size_t now = peer.events.countPrefix("0103-") - before;
    if (now != got) {
      got = now;
      lastProgress = lastReply = Clock::now();
    }
    Sleep(1);
  }
  const double elapsed = Millis(lastReply - start).count();
  std::printf("burst of %d commands: written in %.1f ms, %zu replies in %.1f ms: %.0f commands/s",
              sent, Millis(written - start).count(), got, elapsed,
              elapsed > 0 ? static_cast<double>(got) * 1000.0 / elapsed : 0.0);
  std::printf(", %zu replies lost\n", static_cast<size_t>(sent) - got);
  // Claims them, so that later takes see only their own.
  while (peer.events.take("0103-", milliseconds(0))) {
  }
}

double toMs(const FILETIME& t) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<double>(ticks) / 10000.0;  // 100 ns units
}

bool cpuTimes(HANDLE process, double* userMs, double* kernelMs) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
  *userMs = toMs(user);
  *kernelMs = toMs(kernel);
  return true;
}

void idle(HANDLE process, int seconds) {
  double user0 = 0, kernel0 = 0, user1 = 0, kernel1 = 0;
  const bool before = cpuTimes(process, &user0, &kernel0);
  const auto start = Clock::now();
  Sleep(static_cast<DWORD>(seconds) * 1000);
  const double wall = Millis(Clock::now() - start).count();
  if (!before || !cpuTimes(process, &user1, &kernel1)) {
    std::printf("idle CPU: GetProcessTimes failed (error %lu)\n", GetLastError());
    return;
  }
  const double used = (user1 - user0) + (kernel1 - kernel0);
  std::printf("idle CPU over %.1f s: user %.1f ms, kernel %.1f ms: %.2f %% of one core\n",
              wall / 1000.0, user1 - user0, kernel1 - kernel0, 100.0 * used / wall);
}

void memory(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(process, &counters, sizeof counters)) {
    std::printf("memory: K32GetProcessMemoryInfo failed (error %lu)\n", GetLastError());
    return;
  }
  auto kib = [](SIZE_T bytes) { return static_cast<unsigned long long>(bytes / 1024); };
  std::printf("memory: working set %llu KiB (peak %llu KiB), private %llu KiB\n",
              kib(counters.WorkingSetSize), kib(counters.PeakWorkingSetSize),
              kib(counters.PagefileUsage));
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  lark::peer::ServicesProcess services;
  if (!services.started()) {
    std::printf("cannot start the services process: %s\n", services.error().c_str());
    return 1;
  }
  lark::peer::PipePeer peer;
  const auto start = Clock::now();
  if (!peer.connect(kStartTimeout)) {
    std::printf("the pipes did not appear within %lld ms\n",
                static_cast<long long>(kStartTimeout.count()));
    return 1;
  }
  std::printf("connected %.1f ms after start\n", Millis(Clock::now() - start).count());

  // Warms up Wine's first calls (the desktop, the cursor) before anything is timed.
  int status = roundTrips(peer, 20, "warm-up") ? 0 : 1;
  if (status == 0) status = roundTrips(peer, settings.roundTrips, "round trip") ? 0 : 1;
  // Each listing also replaces the watchers of the one before; Wine sends no volume events.
  if (status == 0) status = roundTrips(peer, 5, "warm-up", kListCommand, "0101-") ? 0 : 1;
  if (status == 0) {
    status = roundTrips(peer, settings.listRoundTrips, "round trip", kListCommand, "0101-") ? 0 : 1;
  }
  if (status == 0) burst(peer, settings.burst);
  if (status == 0) {
    idle(services.handle(), settings.idleSeconds);
    memory(services.handle());
  }

  peer.commands.send("forceClose");
  const auto code = services.waitForExit(milliseconds(5000));
  if (code) {
    std::printf("forceClose: exit code %lu\n", *code);
  } else {
    std::printf("forceClose: the process did not end; killed\n");
    services.terminate();
    status = 1;
  }
  return status;
}
