// SPDX-License-Identifier: GPL-3.0-or-later
// A menu column as the menus draw it and the lists that open beside it see it: both the menu
// code and the list dialogs use it, so it sits below both.
#pragma once

#include <cstdint>

#include "ui/buttons.h"

constexpr int16_t menuCapacity = 10;  // a menu holds fewer items than this

struct Menu {
  char* labels[menuCapacity];     // 15 bytes each: at most 14 characters
  char* helpLines[menuCapacity];  // 81 bytes each
  uint8_t hasIndicator[menuCapacity];
  uint8_t enabled[menuCapacity];
  int16_t last;   // one past the last item drawn
  int16_t first;  // first item drawn
  int16_t x, y;   // top left corner of the first item
  int16_t indicatorRight;  // right edge of the frame
  Rect frame;
  Rect highlight;
  int16_t count;
  int16_t current;
  int16_t start;  // the item highlighted when the menu is drawn (0 after creation)
};
