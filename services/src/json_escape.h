// Texts as JSON string contents: window titles and process image paths for the window list and
// the foreground watcher, audio source names for the source list.
#pragma once

#include <string>

#include "platform.h"

// Backslashes doubled.
std::string escapeImagePath(std::string path);

// Backslashes doubled, then a backslash put before every double quote.
std::string escapeWindowTitle(std::string title);

// The same as a title, in UTF-16: escaped before the conversion to a code page, where a second
// byte of a double-byte character can equal a backslash and must stay as it is.
std::basic_string<WCHAR> escapeSourceName(std::basic_string<WCHAR> name);
