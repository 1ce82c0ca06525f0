// "activateWindow:": bring a program's window to the user.
#pragma once

#include <string>

// Restores (when minimised) and focuses the first visible top-level window whose process image
// path contains `partial`, ASCII letters compared without regard to case.
void activateWindowByProcess(std::string partial);
