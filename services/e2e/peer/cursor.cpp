#include "peer/cursor.h"

namespace lark::peer {

POINT cursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

bool placeCursor(POINT p, milliseconds timeout) {
  return waitUntil(
      [p] {
        // A Wine process that asked before the desktop was up clips the cursor to a screen of
        // no size; reading the metrics makes it take the display set-up again.
        GetSystemMetrics(SM_CXVIRTUALSCREEN);
        SetCursorPos(p.x, p.y);
        const POINT now = cursorPos();
        return now.x == p.x && now.y == p.y;
      },
      timeout, milliseconds(20));
}

}  // namespace lark::peer
