// Diagnostics of the services process: one text line per notable step.
#pragma once

#include <string_view>

// Writes the text and a line feed to standard output in one write and flushes at once, so lines
// from different threads never mix and none is lost when the process ends abruptly.
void logLine(std::string_view text);

// The same on standard error, for the failures of the media set-up.
void logErrorLine(std::string_view text);
