// Putting the cursor where a test needs it.
#pragma once

#include "peer/wait.h"
#include "peer/win.h"

namespace lark::peer {

POINT cursorPos();
// SetCursorPos until GetCursorPos reads the point back: a fresh Wine process's first moves
// may not take while the desktop is still being set up. For points on the screen.
bool placeCursor(POINT p, milliseconds timeout = milliseconds(5000));

}  // namespace lark::peer
