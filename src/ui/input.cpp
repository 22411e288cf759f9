// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and the mouse for the menus and lists, read by polling.
#include "ui/input.h"

#include "kit/kit.h"

InputEvent inputEvent;
InputState inputState;

uint16_t getKeystroke(int16_t mode) {
  if (mode == 0) return isKeyWaiting() == 1 ? readKey() : 0;
  if (mode == 2) {
    while (isKeyWaiting() == 1) readKey();
  }
  // readKey alone would not notice a closed window.
  while (isKeyWaiting() != 1) {
    if (isCloseRequested() == 1) return 0;
  }
  return readKey();
}

void makeKeyEvent(uint16_t code, InputEvent& event) {
  const uint8_t ch = static_cast<uint8_t>(code & 0xFF);
  const uint8_t scan = static_cast<uint8_t>(code >> 8);
  event.keyPresent = 1;
  event.scanCode = 255;
  event.character = ch;
  event.navKey = navNone;
  switch (ch) {
    // By the character: Ctrl+[ and Ctrl+M are Escape and Enter too.
    case kitKeySpace & 0xFF: event.character = 0, event.navKey = navSpace; return;
    case kitKeyEscape & 0xFF: event.character = 0, event.navKey = navEscape; return;
    case kitKeyEnter & 0xFF: event.character = 0, event.navKey = navEnter; return;
    case 0: break;
    default: return;
  }
  // The kit hands over an extended key whole: character 0, scan code in the high byte.
  event.scanCode = scan;
  switch (code) {
    case kitKeyUp: event.navKey = navUp; break;
    case kitKeyDown: event.navKey = navDown; break;
    case kitKeyRight: event.navKey = navRight; break;
    case kitKeyLeft: event.navKey = navLeft; break;
    case kitKeyPageUp: event.navKey = navPageUp; break;
    case kitKeyPageDown: event.navKey = navPageDown; break;
    case kitKeyHome: event.navKey = navHome; break;
    case kitKeyEnd: event.navKey = navEnd; break;
    case kitKeyInsert: event.navKey = navInsert; break;
    case kitKeyDelete: event.navKey = navDelete; break;
    default: break;
  }
}

void readMouse(int16_t present, int16_t& x, int16_t& y, int16_t& buttons) {
  if (present == 0) {
    buttons = 0;
    return;
  }
  // The buttons first: a move and a press that arrive together are then both seen, and the
  // press is placed where the pointer was when it was seen, not where it was a poll before.
  buttons = getMouseButtons();
  // A key that came while the mouse was asked about is read first, at the next poll: each of
  // the mouse's other queries would wait for more input before the key's effect is shown.
  const auto keyCame = [&] { return buttons == 0 && peekKey() != 0; };
  if (keyCame()) return;
  int16_t px = 0, py = 0;
  getMousePosition(&px, &py);
  if (keyCame()) return;
  const bool world = getWorldMode() == 1;
  if (buttons != 0) {
    while (getMouseButtons() != 0) {
      if (isCloseRequested() == 1) break;
    }
    clearEvents();  // the kit counted this press on its release: it is reported once, here
  } else {
    // A click quicker than one delivery of events (a tap, a scripted click) is never seen
    // held down; the kit has still counted it, with the place where it was let go. A count
    // that arrives while the other button is asked about waits for the next poll.
    for (int16_t button = 1; button <= 2 && buttons == 0 && !keyCame(); ++button) {
      int16_t count = 0, cx = 0, cy = 0;
      getButtonPresses(button, &count, &cx, &cy);
      if (count > 0) {
        buttons = button;
        px = cx;
        py = cy;
      }
    }
  }
  if (world) {
    px = displayToWorldX(px);
    py = displayToWorldY(py);
  }
  x = px;
  y = py;
}

int16_t pollInput() {
  if (inputEvent.keyPresent == 1) return inputState.mouseButtons;
  inputState.mouseButtons = 0;
  inputEvent.navKey = navNone;
  // A key first: its consumer does not look at the mouse, which keeps what it has (the
  // button state and the presses counted) for the next poll. Reading the mouse first would
  // add its waits to every key.
  if (isKeyWaiting() == 1) {
    makeKeyEvent(readKey(), inputEvent);
    return inputState.mouseButtons;
  }
  inputEvent.keyPresent = 0;
  readMouse(inputState.mousePresent, inputState.mouseX, inputState.mouseY,
            inputState.mouseButtons);
  // The toolkit reads the buttons itself; the kit's event capture is not used. (Its press
  // counts are emptied by readMouse, once a press has been reported.)
  setEventCapture(0);
  return inputState.mouseButtons;
}

int16_t waitInput(int16_t wanted, int16_t* wheel) {
  for (;;) {
    pollInput();
    if (inputEvent.keyPresent == 1) break;
    if (wanted == 0 ? inputState.mouseButtons != 0 : inputState.mouseButtons == wanted) break;
    if (isCloseRequested() == 1) break;
    if (wheel != nullptr && (*wheel = readMouseWheel()) != 0) break;
  }
  return inputState.mouseButtons;
}

int16_t isIgnoredKey(const InputEvent& e) {
  if (e.keyPresent == 1 && e.character == 0) {
    switch (e.navKey) {
      case navUp: case navDown: case navLeft: case navRight:
      case navPageUp: case navPageDown: case navHome: case navEnd:
        break;
      default:
        return 1;
    }
  }
  if (e.character >= 1 && e.character <= 26 && e.navKey != navEnter) return 1;
  return 0;
}
