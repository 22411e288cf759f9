// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's input layer: keys and the mouse, and the pointer shown around drawing.
//
// The menus and lists poll through pollInput/waitInput: one key event at a time stays pending
// in `inputEvent` until its consumer clears keyPresent; the mouse is sampled into `inputState`,
// a press being reported once, when the button is let go. Every wait here also ends when the
// window is closed or a signal came (isCloseRequested), so callers must check for it.
#pragma once

#include <cstdint>

// Mode 0: the waiting keystroke (scan code x 256 + character) or 0 at once; 1 waits for one;
// 2 drops every waiting keystroke first, then waits. A wait ends with 0 on a close request.
uint16_t getKeystroke(int16_t mode);

// Navigation code of a key event.
enum NavKey : int16_t {
  navNone = 0,
  navUp = 1,
  navDown = 2,
  navRight = 3,
  navLeft = 4,
  navPageUp = 5,
  navPageDown = 6,
  navHome = 7,
  navEnd = 8,
  navInsert = 9,
  navDelete = 10,
  navEscape = 11,
  navEnter = 12,
  navSpace = 13,
};

// The one key event of the toolkit.
struct InputEvent {
  uint8_t keyPresent;  // 1: read and not yet consumed
  uint8_t character;   // 0 for an extended key and for Space, Esc and Enter
  uint8_t scanCode;    // the high byte of an extended key; 255 for every other key
  int16_t navKey;
};

// The mouse side, kept with the event.
struct InputState {
  int16_t mousePresent;
  int16_t mouseX, mouseY;     // world units (when world mode is on) at the last poll
  int16_t mouseButtons;       // bit 0 left, bit 1 right; 0 without a mouse
  int16_t lastInputWasMouse;  // the last menu or list step came from the mouse
};

extern InputEvent inputEvent;
extern InputState inputState;

// Fills `event` from a keystroke code as pollInput reads it (keyPresent set).
void makeKeyEvent(uint16_t code, InputEvent& event);
// Position and buttons; when a button is down, waits until all are up again (or a close), so
// that a press is seen once, where it began.
void readMouse(int16_t present, int16_t& x, int16_t& y, int16_t& buttons);
// One poll: the mouse, and at most one key into inputEvent unless one is still pending.
// Returns mouseButtons.
int16_t pollInput();
// Polls until a key is pending or the buttons are `wanted` (any button when 0), or a close
// request came; with `wheel`, also until the mouse wheel turns (its steps are stored there,
// 0 otherwise). Returns the last button state.
int16_t waitInput(int16_t wanted, int16_t* wheel = nullptr);
// 1 when the event is no navigation key for menus and lists.
int16_t isIgnoredKey(const InputEvent& event);
