// SPDX-License-Identifier: GPL-3.0-or-later
// The error box: one line at the bottom of the screen, or on standard output before the
// graphics mode is set.
#include <unistd.h>

#include <cstdio>

#include "app/error_report.h"
#include "kit/notices.h"

namespace {

// Only a key already typed: asking isKeyWaiting would wait for the next event once the
// program is at rest, and drop the key that ends the next screen.
void dropWaitingKey() {
  if (peekKey() != 0) readKey();
}

void showErrorOnScreen(const char* message) {
  if (isGraphicsMode() != 1) {
    std::printf("%s\n", message);
    std::fflush(stdout);
    // Started from the desktop there is no terminal to read the line on.
    if (isatty(STDOUT_FILENO) == 0 && isatty(STDERR_FILENO) == 0) showSystemMessage(message);
    return;
  }
  ErrorBox box {};
  openErrorBox(message, &box);
  kitLogError(message);
  waitForKey(-1);
  closeErrorBox(&box);
}

// A program with screens links this file (its boxes and waits are theirs), and from then on
// every report goes through the box; a program of files alone keeps standard output.
const bool showsOnScreen = (setErrorShower(showErrorOnScreen), true);

}  // namespace

void openErrorBox(const char* message, ErrorBox* box) {
  const bool world = getWorldMode() == 1;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (world) {
    getWorld(&x1, &y1, &x2, &y2);
  } else {
    getViewport(&x1, &y1, &x2, &y2);
  }
  const int16_t bx0 = static_cast<int16_t>(x1 + 10), by0 = static_cast<int16_t>(y2 - 90);
  const int16_t bx1 = static_cast<int16_t>(x2 - 10), by1 = static_cast<int16_t>(y2 - 10);
  auto px = [&](int16_t v) { return world ? worldToDisplayX(v) : v; };
  auto py = [&](int16_t v) { return world ? worldToDisplayY(v) : v; };
  box->x0 = px(bx0), box->y0 = py(by0), box->x1 = px(bx1), box->y1 = py(by1);

  // The saved area is sized from the box's own pixel corners, so that every pixel the box
  // covers comes back, whatever the rounding of the world conversion.
  box->under = {};
  box->saved =
      createImage(0, &box->under, getDisplayType(), static_cast<int16_t>(box->x1 - box->x0 + 1),
                  static_cast<int16_t>(box->y1 - box->y0 + 1)) == 0 &&
      copyScreenToImage(&box->under, 0, 0, box->x0, box->y0, box->x1, box->y1, 0) == 0;

  // The caller may have left exclusive-or on: the box and its text are drawn over, not mixed.
  const int16_t oldMode = getWriteMode();
  setWriteMode(kitReplace);
  int16_t pattern = 0, fillColour = 0, transparent = 0;
  getFillStyle(&pattern, &fillColour, &transparent);
  setFillStyle(0, kitLightGrey, 0);
  drawBevelBox(bx0, by0, bx1, by1, kitWhite, kitDarkGrey, 2, 0);
  setFillStyle(pattern, fillColour, transparent);

  const int16_t oldColour = getColour();
  setColour(kitDarkGrey);
  int16_t justifyH = 1, justifyV = 1;
  getTextJustify(&justifyH, &justifyV);
  setTextJustify(2, 2);
  moveTo(static_cast<int16_t>(x1 + (x2 - x1) / 2), static_cast<int16_t>(y2 - 50));
  drawRomText(message);
  setTextJustify(justifyH, justifyV);
  setColour(oldColour);
  setWriteMode(oldMode);
}

void closeErrorBox(ErrorBox* box) {
  if (box->saved) {
    const int16_t oldMode = getWriteMode();  // the saved pixels go back as they were
    setWriteMode(kitReplace);
    copyImageToScreen(&box->under, 0, 0, box->x0, box->y0, box->x1, box->y1, 0);
    setWriteMode(oldMode);
  }
  if (box->under.magic == kitImageMagic) destroyImage(&box->under);
  box->saved = false;
}

void waitForKey(int32_t ms) {
  if (ms == -1) {
    // A closed window ends the wait too: nobody is left to press the key.
    while (isKeyWaiting() != 1) {
      if (isCloseRequested() == 1) return;
    }
    readKey();
  } else {
    dropWaitingKey();
    const int16_t old = setEscapeAbortsDelay(1);
    delayMs(ms < 0 ? 0u : static_cast<uint32_t>(ms));
    setEscapeAbortsDelay(old);
    dropWaitingKey();
  }
  // This wait does not read the mouse: clicks made during it must not act on the next screen.
  clearEvents();
}
