#include "visible_windows.h"

BOOL CALLBACK collectVisibleWindow(HWND window, LPARAM context) {
  auto* windows = reinterpret_cast<std::vector<HWND>*>(context);
  if (IsWindowVisible(window)) windows->push_back(window);
  return TRUE;
}

std::vector<HWND> collectVisibleWindows() {
  std::vector<HWND> windows;
  EnumWindows(collectVisibleWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}
