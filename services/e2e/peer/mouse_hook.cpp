#include "peer/mouse_hook.h"

#include <atomic>

namespace lark::peer {
namespace {

std::atomic<MouseHook*> activeHook{nullptr};

// Marks the peer's own flush moves; the services process injects with dwExtraInfo 0.
constexpr ULONG_PTR kMarkerBase = 0x4C410000u;

const char* messageName(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return "left down";
    case WM_LBUTTONUP:
      return "left up";
    case WM_MBUTTONDOWN:
      return "middle down";
    case WM_MBUTTONUP:
      return "middle up";
    case WM_RBUTTONDOWN:
      return "right down";
    case WM_RBUTTONUP:
      return "right up";
    default:
      return nullptr;
  }
}

}  // namespace

bool isButtonMessage(UINT message) { return messageName(message) != nullptr; }

std::string describe(const ButtonEvent& event) {
  return std::string(messageName(event.message)) + " at " + std::to_string(event.pt.x) + "," +
         std::to_string(event.pt.y);
}

MouseHook::MouseHook(UiThread& ui) : ui_(ui) {
  activeHook.store(this);
  hook_ = ui_.call([] {
    return SetWindowsHookExW(WH_MOUSE_LL, &MouseHook::hookProc, GetModuleHandleW(nullptr), 0);
  });
}

MouseHook::~MouseHook() {
  if (hook_ != nullptr) ui_.call([this] { return UnhookWindowsHookEx(hook_); });
  activeHook.store(nullptr);
}

LRESULT CALLBACK MouseHook::hookProc(int code, WPARAM wParam, LPARAM lParam) {
  MouseHook* self = activeHook.load();
  if (code == HC_ACTION && self != nullptr) {
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const auto message = static_cast<UINT>(wParam);
    if (isButtonMessage(message)) {
      self->record({message, info->pt, info->flags, info->time, info->dwExtraInfo});
    } else if (message == WM_MOUSEMOVE && (info->dwExtraInfo & 0xFFFF0000u) == kMarkerBase) {
      std::lock_guard lock(self->mutex_);
      self->markersSeen_ = info->dwExtraInfo & 0xFFFFu;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MouseHook::record(const ButtonEvent& event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

bool MouseHook::flush(milliseconds timeout) {
  ULONG_PTR marker;
  {
    std::lock_guard lock(mutex_);
    marker = ++markersSent_;
  }
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;  // relative, by 0: the cursor stays
  move.mi.dwExtraInfo = kMarkerBase | marker;
  if (SendInput(1, &move, sizeof move) != 1) return false;
  return waitUntil(
      [&] {
        std::lock_guard lock(mutex_);
        return markersSeen_ >= marker;
      },
      timeout);
}

std::vector<ButtonEvent> MouseHook::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

size_t MouseHook::size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

bool MouseHook::waitForCount(size_t count, milliseconds timeout) const {
  return waitUntil([&] { return size() >= count; }, timeout);
}

void MouseHook::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace lark::peer
