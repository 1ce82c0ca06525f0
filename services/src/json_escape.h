// Texts as JSON string contents: window titles and process image paths for the window list and
// the foreground watcher, audio source names for the source list.
#pragma once

#include <string>

#include "platform.h"

// Backslashes doubled.
std::string escapeImagePath(std::string path);

// Backslashes doubled, then a backslash put before every double quote.
std::string escapeWindowTitle(std::string title);

// A source name escaped as a title is (backslashes and quotes preceded by a backslash, control
// characters as \u00XX), in UTF-16 before the conversion to the OEM code page: a second byte of
// a double-byte character can equal a backslash and stays as it is. Each character is escaped
// by the byte the conversion makes of it, so a best-fit substitute that is a quote, a backslash
// or a control byte is escaped too.
std::basic_string<WCHAR> escapeSourceName(std::basic_string<WCHAR> name);
