#include <algorithm>
#include <cstring>

#include "state.h"

namespace winsim::detail {
namespace {

// Window handles and thread ids keep counting across reset(), so stale handles stay unknown.
std::uintptr_t nextWindow = 0x10010;
DWORD nextThread = 0x1000;

// Moves the window to the top of the Z order.
void raiseWindow(Machine& m, HWND window) {
  auto found = std::find_if(m.windows.begin(), m.windows.end(),
                            [window](const WindowEntry& entry) { return entry.handle == window; });
  if (found != m.windows.end()) std::rotate(m.windows.begin(), found, found + 1);
}

}  // namespace
}  // namespace winsim::detail

using namespace winsim::detail;

BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM context) {
  std::vector<HWND> order;
  {
    Machine& m = machine();
    std::lock_guard guard(m.mutex);
    // m.windows is kept in Z order, top first, which is the order Windows enumerates in.
    for (const WindowEntry& entry : m.windows) {
      if (entry.exists) order.push_back(entry.handle);
    }
  }
  // The callback runs unlocked: it queries windows itself.
  for (HWND window : order) {
    if (!callback(window, context)) break;
  }
  return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  WindowEntry* entry = findWindow(m, window);
  return entry != nullptr && entry->window.visible ? TRUE : FALSE;
}

int WINAPI GetWindowTextLengthA(HWND window) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  WindowEntry* entry = findWindow(m, window);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (entry->window.reportedTitleLength) return *entry->window.reportedTitleLength;
  // Code page 1252 is single-byte: one byte per UTF-16 unit, unmappable ones as '?'.
  return static_cast<int>(entry->window.title.size());
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  WindowEntry* entry = findWindow(m, window);
  if (text == nullptr || maxCount <= 0) {
    if (entry == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  text[0] = 0;
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string& title = entry->window.title;
  std::size_t count = std::min<std::size_t>(title.size(), static_cast<std::size_t>(maxCount - 1));
  std::copy_n(title.data(), count, text);
  text[count] = 0;
  return static_cast<int>(count);
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  WindowEntry* entry = findWindow(m, window);
  if (entry == nullptr) {
    if (processId != nullptr) *processId = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId != nullptr) *processId = entry->window.processId;
  return entry->threadId;
}

HWND WINAPI GetForegroundWindow() {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  return m.foreground;
}

BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "GetWindowPlacement");
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::GetWindowPlacement)) {
    SetLastError(*error);
    return FALSE;
  }
  WindowEntry* entry = findWindow(m, window);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (placement == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The length the caller set is not checked; it comes back as the structure's size.
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  placement->showCmd = entry->window.showCmd;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = {0, 0, 800, 600};
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int showCmd) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "ShowWindow(" + std::to_string(showCmd) + ")");
  WindowEntry* entry = findWindow(m, window);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  winsim::Window& state = entry->window;
  const bool visibleBefore = state.visible;
  const UINT showCmdBefore = state.showCmd;
  switch (showCmd) {
    case SW_HIDE:
      state.visible = false;
      break;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_RESTORE:
      state.visible = true;
      state.showCmd = SW_SHOWNORMAL;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      state.visible = true;
      state.showCmd = SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMAXIMIZED:
      state.visible = true;
      state.showCmd = SW_SHOWMAXIMIZED;
      break;
    default:  // SW_SHOW and the rest show the window in its current state
      state.visible = true;
      break;
  }
  // As under Wine: a command that changes the window's visibility or state raises it to the
  // top, unless it is one that does not activate.
  bool changed = state.visible != visibleBefore || state.showCmd != showCmdBefore;
  if (changed && showCmd != SW_SHOWNOACTIVATE && showCmd != SW_MINIMIZE) raiseWindow(m, window);
  return visibleBefore ? TRUE : FALSE;
}

HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::OpenProcess)) {
    SetLastError(*error);
    return nullptr;
  }
  auto found = m.processes.find(processId);
  if (processId == 0 || found == m.processes.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!found->second.openable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::uintptr_t value = newHandleValue();
  m.handles[value] =
      HandleEntry{HandleKind::Process, -1, processId, desiredAccess, found->second.imagePath};
  return reinterpret_cast<HANDLE>(value);
}

DWORD WINAPI K32GetProcessImageFileNameA(HANDLE process, LPSTR imageFileName, DWORD size) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::K32GetProcessImageFileNameA)) {
    SetLastError(*error);
    return 0;
  }
  auto found = m.handles.find(reinterpret_cast<std::uintptr_t>(process));
  if (found == m.handles.end() || found->second.kind != HandleKind::Process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if ((found->second.access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)) ==
      0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const std::string& path = found->second.imagePath;
  if (imageFileName == nullptr || path.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(imageFileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace winsim {

HWND addWindow(Window window) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  HWND handle = reinterpret_cast<HWND>(detail::nextWindow);
  detail::nextWindow += 0x10;
  // A new window, shown or not, goes on top.
  m.windows.insert(m.windows.begin(),
                   WindowEntry{handle, std::move(window), detail::nextThread, true});
  detail::nextThread += 4;
  return handle;
}

void destroyWindow(HWND window) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  WindowEntry* entry = findWindow(m, window);
  if (entry == nullptr) return;
  entry->exists = false;
  if (m.foreground == window) m.foreground = nullptr;
}

void setWindowTitle(HWND window, std::u16string title) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  if (WindowEntry* entry = findWindow(m, window)) entry->window.title = std::move(title);
}

Window window(HWND window) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  for (const WindowEntry& entry : m.windows) {
    if (entry.handle == window) return entry.window;
  }
  return Window{};
}

void setForegroundWindow(HWND window) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.foreground = window;
}

void addProcess(DWORD processId, std::string imagePath, bool openable) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.processes[processId] = Process{std::move(imagePath), openable};
}

void removeProcess(DWORD processId) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.processes.erase(processId);
}

int openHandleCount() {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  return static_cast<int>(std::count_if(m.handles.begin(), m.handles.end(), [](const auto& h) {
    return h.second.kind == HandleKind::Process;
  }));
}

}  // namespace winsim
