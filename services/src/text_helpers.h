// Text helpers shared by the window list, the activation, the watchers and the audio side.
#pragma once

#include <string>

#include "platform.h"

// Every occurrence of `search` (never empty) replaced, left to right; replacements are not
// searched again.
void replaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Whether `needle` occurs in `text`, ASCII letters compared after upper-casing; an empty text
// contains nothing, not even the empty needle.
bool containsIgnoreCase(const std::string& text, const std::string& needle);

// A UTF-16 text of the audio system in the OEM code page.
void toOemString(std::string& output, LPCWSTR input);

// The window's title in UTF-8; empty for a window without a title or a handle of no window.
std::string getWindowTitleUtf8(HWND window);
