// "clickMouse:": synthesised clicks, at a position or where the cursor stands.
#pragma once

#include "platform.h"

// Each sends one INPUT record holding the button's press and release; the result is the number
// of events the system inserted.
UINT sendLeftClick();
UINT sendMiddleClick();
UINT sendRightClick();

// Click type 1 left, 9 double left, 2 middle, 3 right, any other none. Move flag 0 moves the
// cursor to (x, y) for the click and back afterwards; any other value clicks where it stands.
void clickMouseAt(int x, int y, int clickType, int moveFlag);
