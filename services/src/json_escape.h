// Window titles and process image paths as JSON string contents, for the window list and the
// foreground watcher alike.
#pragma once

#include <string>

// Backslashes doubled.
std::string escapeImagePath(std::string path);

// Backslashes doubled, then a backslash put before every double quote.
std::string escapeWindowTitle(std::string title);
