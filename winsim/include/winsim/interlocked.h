// Interlocked arithmetic on 32-bit values, with a full barrier, as COM objects count their
// references.
#pragma once

#include "winsim/base.h"

inline LONG WINAPI InterlockedIncrement(LONG volatile* addend) {
  return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}

inline LONG WINAPI InterlockedDecrement(LONG volatile* addend) {
  return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
