#include "state.h"

#include <atomic>

namespace winsim::detail {

Machine& machine() {
  // Never destroyed: threads or static destructors may still call in during exit.
  static Machine* const instance = new Machine;
  return *instance;
}

std::uintptr_t newHandleValue() {
  // Multiples of 4 from 0x100, as kernel handles are; never 0 or -1.
  static std::atomic<std::uintptr_t> next{0x100};
  return next.fetch_add(4);
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

WindowEntry* findWindow(Machine& m, HWND window) {
  for (WindowEntry& entry : m.windows) {
    if (entry.handle == window) return entry.exists ? &entry : nullptr;
  }
  return nullptr;
}

}  // namespace winsim::detail

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}  // namespace

DWORD WINAPI GetLastError() { return lastError; }

void WINAPI SetLastError(DWORD error) { lastError = error; }

BOOL WINAPI CloseHandle(HANDLE handle) {
  using namespace winsim::detail;
  // The current process's pseudo handle: closing it is allowed and does nothing.
  if (handle == INVALID_HANDLE_VALUE) return TRUE;
  if (closeEvent(handle)) return TRUE;
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  auto found = m.handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == m.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (found->second.kind == HandleKind::Pipe) closePipeServer(m, found->second.pipe);
  m.handles.erase(found);
  return TRUE;
}
