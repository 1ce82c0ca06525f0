#include "mouse_clicks.h"

// The record size SendInput is told: 28 bytes in the 32-bit process, 40 in a 64-bit build.
static_assert(sizeof(INPUT) == (sizeof(void*) == 4 ? 28 : 40));

namespace {

constexpr DWORD doubleClickPause = 100;

UINT sendClick(DWORD buttonFlags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = 0;  // no move flag: the click lands where the cursor stands
  input.mi.dy = 0;
  input.mi.mouseData = 0;
  input.mi.dwFlags = buttonFlags;  // down and up in one record
  input.mi.time = 0;               // the system stamps the event
  input.mi.dwExtraInfo = 0;
  return SendInput(1, &input, static_cast<int>(sizeof(INPUT)));
}

void sendClickOfType(int clickType) {
  switch (clickType) {
    case 1:
      sendLeftClick();
      break;
    case 9:
      sendLeftClick();
      Sleep(doubleClickPause);
      sendLeftClick();
      break;
    case 2:
      sendMiddleClick();
      break;
    case 3:
      sendRightClick();
      break;
    default:
      break;
  }
}

}  // namespace

UINT sendLeftClick() { return sendClick(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP); }

UINT sendMiddleClick() { return sendClick(MOUSEEVENTF_MIDDLEDOWN | MOUSEEVENTF_MIDDLEUP); }

UINT sendRightClick() { return sendClick(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP); }

void clickMouseAt(int x, int y, int clickType, int moveFlag) {
  POINT saved{};
  // Unreadable (another desktop holds the input): the cursor is not thrown back to a guess.
  bool savedKnown = GetCursorPos(&saved) != FALSE;
  bool move = moveFlag == 0;
  if (move) {
    SetCursorPos(x, y);
    POINT landed{};
    // A read-back that fails counts as "did not land": the move is made twice more.
    bool landedKnown = GetCursorPos(&landed) != FALSE;
    if (!landedKnown || landed.x != x || landed.y != y) {
      SetCursorPos(x, y);
      SetCursorPos(x, y);
    }
  }
  sendClickOfType(clickType);
  if (move && savedKnown) {
    SetCursorPos(saved.x, saved.y);
    SetCursorPos(saved.x, saved.y);
  }
}
