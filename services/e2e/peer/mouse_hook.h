// Records mouse button events system-wide with a WH_MOUSE_LL hook on a UI thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "peer/ui_thread.h"
#include "peer/wait.h"

namespace lark::peer {

struct ButtonEvent {
  UINT message;  // WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTON..., WM_RBUTTON...
  POINT pt;
  DWORD flags;  // LLMHF_INJECTED for synthesised input
  DWORD time;
};

std::string describe(const ButtonEvent& event);
bool isButtonMessage(UINT message);

// One hook at a time: the hook procedure has no context argument.
class MouseHook {
 public:
  explicit MouseHook(UiThread& ui);
  ~MouseHook();
  MouseHook(const MouseHook&) = delete;
  MouseHook& operator=(const MouseHook&) = delete;

  bool installed() const { return hook_ != nullptr; }
  std::vector<ButtonEvent> events() const;
  size_t size() const;
  bool waitForCount(size_t count, milliseconds timeout) const;
  void clear();

 private:
  static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);
  void record(const ButtonEvent& event);

  UiThread& ui_;
  HHOOK hook_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<ButtonEvent> events_;
};

}  // namespace lark::peer
