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
  ULONG_PTR extraInfo;
};

std::string describe(const ButtonEvent& event);
bool isButtonMessage(UINT message);

// One hook at a time: the hook procedure has no context argument. Besides the buttons it
// sees the peer's own marker moves, which tell when earlier input has come through.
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
  // Injects a marker move and waits until the hook has seen it: every input injected before
  // it, by any process, has then been recorded.
  bool flush(milliseconds timeout);
  void clear();

 private:
  static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);
  void record(const ButtonEvent& event);

  UiThread& ui_;
  HHOOK hook_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<ButtonEvent> events_;
  ULONG_PTR markersSent_ = 0;
  ULONG_PTR markersSeen_ = 0;
};

}  // namespace lark::peer
