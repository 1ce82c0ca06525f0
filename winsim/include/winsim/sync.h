// Event objects and waiting on them, as a thread of our code wakes another.
#pragma once

#include "winsim/base.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// An unnamed event: a manual-reset one stays signaled until ResetEvent and releases every
// waiter; an auto-reset one releases one waiter, or the next wait, and is then unsignaled again.
// Events are not part of the machine that winsim::reset() empties: a thread of our code may wait
// on one across tests. Names are not modelled: a named event fails with ERROR_NOT_SUPPORTED.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                           LPCSTR name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
// Only events can be waited on. Timeouts are real milliseconds, not scaled as Sleep is.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
