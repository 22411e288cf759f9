// The on-screen keyboard and the backdrop of the exercise and statistics screens.
#pragma once

#include <cstdint>

#include "app/context.h"

// The blue screen, the title band's rules and the "Exit" button (x 924..1014, y 30..120 in
// the standard world). 0, or -1 after a reported failure.
int16_t drawScreenBackdrop(AppContext& ctx);
// Mode 0 draws the keyboard; mode 1 moves the highlight to the key (and Shift key) of ch;
// any other mode does nothing. 0 or -1.
int16_t showKeyboard(AppContext& ctx, int16_t mode, uint8_t ch);
