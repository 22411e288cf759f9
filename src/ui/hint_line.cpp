// SPDX-License-Identifier: GPL-3.0-or-later
// The hint line at the foot of the exercise and results screens, and the pen state that the
// drawing over a screen puts back.
#include "ui/hint_line.h"

#include "app/pointer.h"

PenState savePen() {
  PenState p{};
  p.colour = getColour();
  p.back = getBackColour();
  getFillStyle(&p.pattern, &p.fill, &p.transparent);
  getTextJustify(&p.justifyH, &p.justifyV);
  getRomFont(&p.romSize, &p.romTransparent);
  return p;
}

void restorePen(const PenState& p) {
  setColour(p.colour);
  setBackColour(p.back);
  setFillStyle(p.pattern, p.fill, p.transparent);
  setTextJustify(p.justifyH, p.justifyV);
  setRomFont(p.romSize, p.romTransparent);
}

void showHintLine(const AppContext& ctx, const char* text) {
  const PenState pen = savePen();
  const int16_t L = ctx.world[0], R = ctx.world[2], B = ctx.world[3];
  hidePointer(ctx.mousePresent);
  // The strip under the text window, in the small ROM font so that it fits every mode.
  setFillStyle(0, kitBlue, 0);
  drawRect(static_cast<int16_t>(L + 40), static_cast<int16_t>(B - 19),
           static_cast<int16_t>(R - 40), static_cast<int16_t>(B - 1), 2);
  if (text[0] != '\0') {
    setTextJustify(2, 2);
    setRomFont(kitRom8x8, 1);
    setColour(kitYellow);
    moveTo(static_cast<int16_t>((L + R) / 2), static_cast<int16_t>(B - 10));
    drawRomText(text);
  }
  showPointer(ctx.mousePresent);
  restorePen(pen);
}
