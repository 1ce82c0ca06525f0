#include <algorithm>
#include <cstdio>

#include "state.h"

namespace winsim::detail {
namespace {

std::string hex(unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", value);
  return text;
}

POINT clamped(const Machine& m, LONG x, LONG y) {
  return {std::clamp(x, m.screen.left, std::max(m.screen.left, m.screen.right - 1)),
          std::clamp(y, m.screen.top, std::max(m.screen.top, m.screen.bottom - 1))};
}

std::string describe(const INPUT& input) {
  switch (input.type) {
    case INPUT_MOUSE:
      return "mouse,flags=" + hex(input.mi.dwFlags);
    case INPUT_KEYBOARD:
      return "keyboard,vk=" + hex(input.ki.wVk) + ",scan=" + hex(input.ki.wScan) +
             ",flags=" + hex(input.ki.dwFlags);
    case INPUT_HARDWARE:
      return "hardware,msg=" + hex(input.hi.uMsg);
    default:
      return "type=" + std::to_string(input.type);
  }
}

// A mouse record with MOUSEEVENTF_MOVE moves the cursor: relative moves without the
// pointer speed, absolute ones in 0..65535 over the whole virtual screen.
void applyMouse(Machine& m, const MOUSEINPUT& mouse) {
  if ((mouse.dwFlags & MOUSEEVENTF_MOVE) == 0) return;
  if ((mouse.dwFlags & MOUSEEVENTF_ABSOLUTE) != 0) {
    long long width = m.screen.right - m.screen.left;
    long long height = m.screen.bottom - m.screen.top;
    m.cursor = clamped(m, static_cast<LONG>(m.screen.left + mouse.dx * width / 65536),
                       static_cast<LONG>(m.screen.top + mouse.dy * height / 65536));
  } else {
    m.cursor = clamped(m, m.cursor.x + mouse.dx, m.cursor.y + mouse.dy);
  }
}

}  // namespace
}  // namespace winsim::detail

using namespace winsim::detail;

BOOL WINAPI GetCursorPos(LPPOINT point) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "GetCursorPos");
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::GetCursorPos)) {
    SetLastError(*error);
    return FALSE;
  }
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = m.cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "SetCursorPos(" + std::to_string(x) + "," + std::to_string(y) + ")");
  m.setCursorPosCalls.push_back({x, y});
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::SetCursorPos)) {
    SetLastError(*error);
    return FALSE;
  }
  m.cursor = clamped(m, x, y);
  return TRUE;
}

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  winsim::SendInputCall call{count, size, {}, m.cursor};
  bool readable = size == static_cast<int>(sizeof(INPUT)) && (inputs != nullptr || count == 0);
  std::string line = "SendInput(" + std::to_string(count);
  if (readable) {
    call.inputs.assign(inputs, inputs + count);
    for (const INPUT& input : call.inputs) line += "," + describe(input);
  } else {
    line += ",size=" + std::to_string(size);
  }
  trace(m, line + ")");
  m.sendInputCalls.push_back(call);
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::SendInput)) {
    SetLastError(*error);
    return 0;
  }
  if (!readable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const INPUT& input : call.inputs) {
    if (input.type == INPUT_MOUSE) applyMouse(m, input.mi);
  }
  return count;
}

void WINAPI keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  trace(m, "keybd_event(" + hex(virtualKey) + "," + hex(scanCode) + "," + hex(flags) + "," +
               std::to_string(extraInfo) + ")");
  m.keybdEventCalls.push_back({virtualKey, scanCode, flags, extraInfo});
}

namespace winsim {

void setScreen(RECT virtualScreen) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.screen = virtualScreen;
  m.cursor = clamped(m, m.cursor.x, m.cursor.y);
}

void setCursor(POINT position) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.cursor = clamped(m, position.x, position.y);
}

POINT cursor() {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  return m.cursor;
}

std::vector<SendInputCall> sendInputCalls() { return detail::snapshot(&Machine::sendInputCalls); }

std::vector<KeybdEventCall> keybdEventCalls() {
  return detail::snapshot(&Machine::keybdEventCalls);
}

std::vector<POINT> setCursorPosCalls() { return detail::snapshot(&Machine::setCursorPosCalls); }

}  // namespace winsim
