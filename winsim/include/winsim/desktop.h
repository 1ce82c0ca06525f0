// Top-level windows, their placement, and the processes that own them.
#pragma once

#include "winsim/base.h"

struct HWND__;
using HWND = HWND__*;

struct POINT {
  LONG x;
  LONG y;
};
using LPPOINT = POINT*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

using WNDENUMPROC = BOOL(CALLBACK*)(HWND, LPARAM);

BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM context);
BOOL WINAPI IsWindowVisible(HWND window);
int WINAPI GetWindowTextLengthA(HWND window);
int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount);
DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);
HWND WINAPI GetForegroundWindow();
BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL WINAPI ShowWindow(HWND window, int showCmd);

HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
DWORD WINAPI K32GetProcessImageFileNameA(HANDLE process, LPSTR imageFileName, DWORD size);
