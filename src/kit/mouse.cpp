// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse as the program sees it: buttons, presses counted on release, a nested show/hide
// counter and a bounding box. The device only reports motion and buttons; the real pointer
// is never confined, only the position the program reads.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

namespace {

struct MouseState {
  int rawX = 0, rawY = 0;  // last reported position, unclamped
  int buttons = 0;         // bit 0 left, bit 1 right
  int presses[2] = {};     // releases since the last getButtonPresses
  int wheel = 0;           // wheel steps since the last readMouseWheel, positive downwards
  int pressX[2] = {}, pressY[2] = {};
  bool boundsSet = false;
  int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  bool enabled = false;    // setMouseVisible
  int depth = 0;           // 0 shown, below 0 hidden by that many unmatched hides
  int shape = 0;
  bool capture = false;
};
MouseState mouse;

int clampTo(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The bounds in force: the ones set, cut to the current framebuffer (a mode change may have
// shrunk it under them), or the whole framebuffer.
void currentBounds(int* x0, int* y0, int* x1, int* y1) {
  int maxX = kitScreen.width > 0 ? kitScreen.width - 1 : 0;
  int maxY = kitScreen.height > 0 ? kitScreen.height - 1 : 0;
  *x0 = 0, *y0 = 0, *x1 = maxX, *y1 = maxY;
  if (!mouse.boundsSet) return;
  int ax0 = clampTo(mouse.bx0, 0, maxX), ax1 = clampTo(mouse.bx1, 0, maxX);
  int ay0 = clampTo(mouse.by0, 0, maxY), ay1 = clampTo(mouse.by1, 0, maxY);
  *x0 = ax0, *y0 = ay0, *x1 = ax1, *y1 = ay1;
}

void boundedPosition(int* x, int* y) {
  int x0, y0, x1, y1;
  currentBounds(&x0, &y0, &x1, &y1);
  *x = clampTo(mouse.rawX, x0, x1);
  *y = clampTo(mouse.rawY, y0, y1);
}

bool pointerVisible() { return mouse.enabled && mouse.depth == 0; }

// Keys or presses waiting for the program must not stop a mouse query from waiting: a loop
// that watches the buttons until they are let go would spin (and on the replay clock, never
// see the release come).
void pollForMouse(bool ready) {
  ++kitInputQuery;
  kitPoll(ready ? 0 : kitIdleWaitMs());
  --kitInputQuery;
}

}  // namespace

void kitPostMouseMotion(int x, int y) {
  kitNoteEvent();
  mouse.rawX = x;
  mouse.rawY = y;
}

void kitPostMouseButton(int button, int down) {
  kitNoteEvent();
  if (button < 0 || button > 1) return;
  int bit = 1 << button;
  if (down) {
    mouse.buttons |= bit;
    return;
  }
  if ((mouse.buttons & bit) == 0) return;  // a release we never saw pressed
  mouse.buttons &= ~bit;
  ++mouse.presses[button];
  boundedPosition(&mouse.pressX[button], &mouse.pressY[button]);
}

void kitPostMouseWheel(int steps) {
  kitNoteEvent();
  constexpr int most = 100;  // a spun wheel does not queue minutes of scrolling
  mouse.wheel += steps;
  if (mouse.wheel > most) mouse.wheel = most;
  if (mouse.wheel < -most) mouse.wheel = -most;
}

int16_t readMouseWheel() {
  const int steps = mouse.wheel;
  mouse.wheel = 0;
  return static_cast<int16_t>(steps);
}

KitPointer kitPointer() {
  KitPointer p;
  p.shape = mouse.shape;
  p.visible = pointerVisible();
  boundedPosition(&p.x, &p.y);
  return p;
}

int16_t initMouse() {
  bool wasVisible = pointerVisible();
  int rawX = mouse.rawX, rawY = mouse.rawY, buttons = mouse.buttons;
  mouse = MouseState{};
  // A reset forgets counts and bounds, not where the real pointer is or what is held.
  mouse.rawX = rawX, mouse.rawY = rawY, mouse.buttons = buttons;
  if (wasVisible) devicePointerChanged();
  return 0;
}

int16_t setMouseVisible(int16_t on) {
  bool was = pointerVisible();
  mouse.enabled = on != 0;
  mouse.depth = 0;
  if (pointerVisible() != was) devicePointerChanged();
  return 0;
}

int16_t showMouseCursor(int16_t on) {
  bool was = pointerVisible();
  if (on) {
    if (mouse.depth < 0) ++mouse.depth;  // showing a shown pointer changes nothing
  } else {
    --mouse.depth;
  }
  if (pointerVisible() != was) devicePointerChanged();
  return 0;
}

int16_t getMouseButtons() {
  pollForMouse(false);
  return static_cast<int16_t>(mouse.buttons);
}

int16_t peekMouseButtons() { return static_cast<int16_t>(mouse.buttons); }

int16_t getButtonPresses(int16_t button, int16_t* count, int16_t* x, int16_t* y) {
  if (button != 1 && button != 2) return kitErrBadArg;
  int i = button - 1;
  pollForMouse(mouse.presses[i] > 0);
  if (count) *count = static_cast<int16_t>(mouse.presses[i]);
  if (x) *x = static_cast<int16_t>(mouse.pressX[i]);
  if (y) *y = static_cast<int16_t>(mouse.pressY[i]);
  mouse.presses[i] = 0;
  return 0;
}

int16_t getMousePosition(int16_t* x, int16_t* y) {
  pollForMouse(false);
  int px, py;
  boundedPosition(&px, &py);
  if (x) *x = static_cast<int16_t>(px);
  if (y) *y = static_cast<int16_t>(py);
  return 0;
}

int16_t setMousePosition(int16_t x, int16_t y) {
  mouse.rawX = x;
  mouse.rawY = y;
  int px, py;
  boundedPosition(&px, &py);
  mouse.rawX = px;
  mouse.rawY = py;
  deviceWarpPointer(px, py);
  return 0;
}

int16_t setMouseBounds(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  mouse.boundsSet = true;
  mouse.bx0 = x0 < x1 ? x0 : x1;
  mouse.bx1 = x0 < x1 ? x1 : x0;
  mouse.by0 = y0 < y1 ? y0 : y1;
  mouse.by1 = y0 < y1 ? y1 : y0;
  if (pointerVisible()) devicePointerChanged();
  return 0;
}

int16_t setMouseCursor(int16_t shape, int16_t colour) {
  (void)colour;  // the pointer images carry their own colours
  if (shape != 0 && shape != 8) return kitErrBadArg;
  if (shape != mouse.shape) {
    mouse.shape = shape;
    devicePointerChanged();
  }
  return 0;
}

int16_t setEventCapture(int16_t on) {
  mouse.capture = on != 0;
  return 0;
}

// Pending mouse events are the presses not yet collected; keys stay queued.
int16_t clearEvents() {
  mouse.presses[0] = mouse.presses[1] = 0;
  return 0;
}

int16_t stopMouse() {
  bool wasVisible = pointerVisible();
  mouse.enabled = false;
  mouse.presses[0] = mouse.presses[1] = 0;
  mouse.boundsSet = false;
  if (wasVisible) devicePointerChanged();
  return 0;
}
