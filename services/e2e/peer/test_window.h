// A top-level window of the peer, made and driven on the UI thread, that records the mouse
// buttons it receives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "peer/mouse_hook.h"
#include "peer/ui_thread.h"

namespace lark::peer {

class TestWindow {
 public:
  enum class Show { kVisible, kHidden };

  TestWindow(UiThread& ui, const std::wstring& title, RECT frame = {100, 100, 400, 300},
             Show show = Show::kVisible);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  void setTitle(const std::wstring& title);
  void minimize();
  // ShowWindow with that command, on the window's own thread.
  void show(int command);
  bool isIconic() const;
  // SetForegroundWindow, then whether the window holds the foreground.
  bool bringToForeground();
  // Button messages received, with their points in screen coordinates.
  std::vector<ButtonEvent> received() const;

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  UiThread& ui_;
  HWND hwnd_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<ButtonEvent> received_;
};

}  // namespace lark::peer
