// SPDX-License-Identifier: GPL-3.0-or-later
// What Guided mode adds around the typing loop: the pause cover and the question before
// leaving. Classic never calls these.
#include <cstdio>

#include "app/pointer.h"
#include "app/texts.h"
#include "exercise/exercise_internal.h"
#include "ui/buttons.h"
#include "ui/hint_line.h"
#include "ui/input.h"

namespace {

// The screen under a notice, kept here rather than on the menus' save stack, which belongs to
// the menu call that has ended.
struct Under {
  KitImage image;
  bool saved;
  Rect area;
};

void saveUnder(const AppContext& ctx, const Rect& r, Under& u) {
  u = Under{};
  u.area = r;
  const int16_t x0 = worldToDisplayX(r.x0), y0 = worldToDisplayY(r.y0);
  const int16_t x1 = worldToDisplayX(r.x1), y1 = worldToDisplayY(r.y1);
  if (createImage(0, &u.image, ctx.videoMode, static_cast<int16_t>(x1 - x0 + 2),
                  static_cast<int16_t>(y1 - y0 + 2)) != 0)
    return;
  u.saved = copyScreenToImage(&u.image, 0, 0, x0, y0, x1, y1, getActivePage()) == 0;
  if (!u.saved) destroyImage(&u.image);
}

void putBack(Under& u) {
  if (!u.saved) return;
  copyImageToScreen(&u.image, 0, 0, worldToDisplayX(u.area.x0), worldToDisplayY(u.area.y0),
                    worldToDisplayX(u.area.x1), worldToDisplayY(u.area.y1), getActivePage());
  destroyImage(&u.image);
  u.saved = false;
}

// A raised box over r with one line of text in its middle, the screen under it saved.
void drawNotice(const Rect& r, const char* text, const AppContext& ctx, Under& under) {
  hidePointer(ctx.mousePresent);
  saveUnder(ctx, r, under);
  setFillStyle(0, kitBlue, 0);
  drawBevelBox(r.x0, r.y0, r.x1, r.y1, kitLightBlue, kitBlack, 3, 0);
  setTextJustify(2, 2);
  setRomFont(ctx.romFontSize, 1);
  setColour(kitWhite);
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

bool pauseExercise(AppContext& ctx) {
  const PenState pen = savePen();
  Rect r;
  setRect(r, ctx.window[0], ctx.window[1], ctx.window[2], ctx.window[3]);
  Under under;
  drawNotice(r, textOf(TextId::pausedNotice), ctx, under);
  showPointer(ctx.mousePresent);
  const uint16_t pauseKey = setTypingExercise(1, 0);  // a return to the page leaves it paused
  keyWithClockHeld();
  setTypingExercise(1, pauseKey);
  hidePointer(ctx.mousePresent);
  putBack(under);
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
  Under under;
  drawNotice(r, textOf(TextId::leaveQuestion), ctx, under);
  showPointer(ctx.mousePresent);
  bool leave = true;
  for (;;) {
    const uint16_t key = keyWithClockHeld();
    const int ch = key & 0xFF;
    if (key == 0 || ch == 'y' || ch == 'Y') break;  // a close leaves as Y does
    if (ch == 'n' || ch == 'N' || key == kitKeyEscape) {
      leave = false;
      break;
    }
  }
  hidePointer(ctx.mousePresent);
  putBack(under);
  showPointer(ctx.mousePresent);
  restorePen(pen);
  return leave;
}
