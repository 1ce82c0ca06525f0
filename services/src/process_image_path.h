// The image path of a window's process, as the platform gives it: ANSI code page, device form
// (\Device\HarddiskVolume2\...).
#pragma once

#include <optional>
#include <string>

#include "platform.h"

// Reads it into a buffer of `bufferSize` bytes, so a path of at most bufferSize - 1 bytes can be
// read; nullopt when the process cannot be opened with the query and read rights or the path
// cannot be read.
std::optional<std::string> readProcessImagePath(DWORD processId, DWORD bufferSize);
