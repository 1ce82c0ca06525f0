#include "peer/test_window.h"

namespace lark::peer {
namespace {

constexpr wchar_t kClassName[] = L"LarkPeerWindow";

void registerClassOnce() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once its record is attached
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    return RegisterClassW(&wc);
  }();
  (void)atom;
}

}  // namespace

TestWindow::TestWindow(UiThread& ui, const std::wstring& title, RECT frame, Show show) : ui_(ui) {
  hwnd_ = ui_.call([&] {
    registerClassOnce();
    HWND hwnd = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, frame.left,
                                frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) return hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TestWindow::windowProc));
    if (show == Show::kVisible) {
      ShowWindow(hwnd, SW_SHOWNORMAL);
      UpdateWindow(hwnd);
    }
    return hwnd;
  });
}

TestWindow::~TestWindow() {
  if (hwnd_ != nullptr) ui_.call([this] { return DestroyWindow(hwnd_); });
}

LRESULT CALLBACK TestWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!isButtonMessage(message)) return DefWindowProcW(hwnd, message, wParam, lParam);
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(hwnd, &pt);
  std::lock_guard lock(self->mutex_);
  self->received_.push_back({message, pt, 0, static_cast<DWORD>(GetMessageTime()), 0});
  return 0;
}

void TestWindow::setTitle(const std::wstring& title) {
  ui_.call([&] { return SetWindowTextW(hwnd_, title.c_str()); });
}

void TestWindow::minimize() { show(SW_MINIMIZE); }

void TestWindow::show(int command) {
  ui_.call([this, command] { return ShowWindow(hwnd_, command); });
}

bool TestWindow::isIconic() const { return IsIconic(hwnd_) != FALSE; }

bool TestWindow::bringToForeground() {
  return ui_.call([this] {
    SetForegroundWindow(hwnd_);
    return GetForegroundWindow() == hwnd_;
  });
}

std::vector<ButtonEvent> TestWindow::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace lark::peer
