// Releases a COM interface and clears the pointer; safe when nothing was obtained.
#pragma once

template <typename T>
void SafeRelease(T** pointer) {
  if (*pointer != nullptr) {
    (*pointer)->Release();
    *pointer = nullptr;
  }
}
