// The visible top-level windows, in the order the platform enumerates them.
#pragma once

#include <vector>

#include "platform.h"

// The EnumWindows callback: `context` is the address of a std::vector<HWND>. Always TRUE, so
// the enumeration goes through every top-level window.
BOOL CALLBACK collectVisibleWindow(HWND window, LPARAM context);

std::vector<HWND> collectVisibleWindows();
