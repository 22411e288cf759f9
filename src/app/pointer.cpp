// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse pointer: found once with the display, hidden around every drawing that could
// cross it.
#include "app/pointer.h"

#include "kit/kit.h"

void initPointer(int16_t& present, int16_t& spare) {
  present = initMouse() == 0 ? 1 : 0;
  spare = 0;
  if (present) setMouseVisible(1);
}

void showPointer(int16_t present) {
  if (present) showMouseCursor(1);
}

void hidePointer(int16_t present) {
  if (present) showMouseCursor(0);
}
