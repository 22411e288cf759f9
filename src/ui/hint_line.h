// SPDX-License-Identifier: GPL-3.0-or-later
// One line of help at the foot of a screen that has no menu band (the exercise, the results
// pages), and the pen state saved around drawing over such a screen.
#pragma once

#include <cstdint>

#include "app/context.h"

// Pen and back colour, fill, justification and ROM font.
struct PenState {
  int16_t colour, back, pattern, fill, transparent, justifyH, justifyV, romSize, romTransparent;
};
PenState savePen();
void restorePen(const PenState& p);

// The strip under the text window (world x 40 from each side, the last 19 units) cleared to
// blue, and text centred in it in the small ROM font, yellow; an empty text only clears it.
void showHintLine(const AppContext& ctx, const char* text);
