// What Guided mode adds around the typing loop: the hint line under the text, the pause cover
// and the question before leaving. Classic never calls these.
#include <cstdio>

#include "exercise/exercise_internal.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace {

// Pen, fill and justification as the typing loop left them, put back after a drawing here.
struct PenState {
  int16_t colour, back, pattern, fill, transparent, justifyH, justifyV, romSize, romTransparent;
};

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

// A raised box over r with one line of text in its middle, the screen under it saved.
void drawNotice(const Rect& r, const char* text, const AppContext& ctx) {
  pushSaveUnder(r);
  setFillStyle(0, 1, 0);
  drawBevelBox(r.x0, r.y0, r.x1, r.y1, 9, 0, 3, 0);
  setTextJustify(2, 2);
  setRomFont(ctx.romFontSize, 1);
  setColour(15);
  moveTo(static_cast<int16_t>((r.x0 + r.x1) / 2), static_cast<int16_t>((r.y0 + r.y1) / 2));
  drawRomText(text);
}

// Waits for a key with the clock held: the time spent here is not exercise time. 0 on a close.
uint16_t keyWithClockHeld() {
  const uint32_t from = readTimer();
  setWakeTime(from + 3600000u);  // nothing on the screen moves meanwhile
  const uint16_t key = getKeystroke(1);
  holdTimer(readTimer() - from);
  return key;
}

}  // namespace

void showTypingHint(const AppContext& ctx, const char* text) {
  const PenState pen = savePen();
  const int16_t L = ctx.world[0], R = ctx.world[2], B = ctx.world[3];
  hidePointer(ctx.mousePresent);
  // The strip under the text window, in the small ROM font so that it fits every mode.
  setFillStyle(0, 1, 0);
  drawRect(static_cast<int16_t>(L + 40), static_cast<int16_t>(B - 19),
           static_cast<int16_t>(R - 40), static_cast<int16_t>(B - 1), 2);
  if (text[0] != '\0') {
    setTextJustify(2, 2);
    setRomFont(kitRom8x8, 1);
    setColour(14);
    moveTo(static_cast<int16_t>((L + R) / 2), static_cast<int16_t>(B - 10));
    drawRomText(text);
  }
  showPointer(ctx.mousePresent);
  restorePen(pen);
}

bool pauseExercise(AppContext& ctx) {
  const PenState pen = savePen();
  Rect r;
  setRect(r, ctx.window[0], ctx.window[1], ctx.window[2], ctx.window[3]);
  drawNotice(r, "Paused - press any key", ctx);
  showPointer(ctx.mousePresent);
  keyWithClockHeld();
  popSaveUnder();
  showPointer(ctx.mousePresent);
  restorePen(pen);
  return !isCloseRequested();
}

bool confirmLeave(AppContext& ctx) {
  const PenState pen = savePen();
  const int16_t M = static_cast<int16_t>((ctx.world[3] - ctx.world[1]) / 2);
  Rect r;
  setRect(r, static_cast<int16_t>(ctx.world[0] + 150), static_cast<int16_t>(M - 45),
          static_cast<int16_t>(ctx.world[2] - 150), static_cast<int16_t>(M + 45));
  drawNotice(r, "Leave this exercise? (Y/N)", ctx);
  showPointer(ctx.mousePresent);
  bool leave = true;
  for (;;) {
    const uint16_t key = keyWithClockHeld();
    const int ch = key & 0xFF;
    if (key == 0 || ch == 'y' || ch == 'Y') break;  // a close leaves as Y does
    if (ch == 'n' || ch == 'N' || key == keyEscape) {
      leave = false;
      break;
    }
  }
  popSaveUnder();
  showPointer(ctx.mousePresent);
  restorePen(pen);
  return leave;
}
