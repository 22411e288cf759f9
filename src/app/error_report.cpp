// The error box: one line at the bottom of the screen, or on standard output before the
// graphics mode is set.
#include "app/error_report.h"

#include <cstdio>
#include <cstring>

#include "kit/kit.h"

namespace {

void dropWaitingKey() {
  if (isKeyWaiting() == 1) readKey();
}

}  // namespace

void reportError(const char* sourceFile, int line, int code) {
  char module[81] = "";
  if (sourceFile != nullptr) {
    size_t n = std::strcspn(sourceFile, ".");
    if (n >= sizeof(module)) n = sizeof(module) - 1;
    std::memcpy(module, sourceFile, n);
    module[n] = '\0';
  }
  char message[81];
  std::snprintf(message, sizeof(message), "Error %d [%s:%-d]", code, module, line);

  if (isGraphicsMode() != 1) {
    std::printf("%s\n", message);
    std::fflush(stdout);
    return;
  }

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
  const int16_t px0 = px(bx0), py0 = py(by0), px1 = px(bx1), py1 = py(by1);

  // The saved area is sized from the box's own pixel corners, so that every pixel the box
  // covers comes back, whatever the rounding of the world conversion.
  KitImage under {};
  const bool saved =
      createImage(0, &under, getDisplayType(), static_cast<int16_t>(px1 - px0 + 1),
                  static_cast<int16_t>(py1 - py0 + 1)) == 0 &&
      copyScreenToImage(&under, 0, 0, px0, py0, px1, py1, 0) == 0;

  const int16_t oldMode = getWriteMode();
  setWriteMode(kitReplace);
  int16_t pattern = 0, fillColour = 0, transparent = 0;
  getFillStyle(&pattern, &fillColour, &transparent);
  setFillStyle(0, 7, 0);
  drawBevelBox(bx0, by0, bx1, by1, 15, 8, 2, 0);
  setFillStyle(pattern, fillColour, transparent);
  setWriteMode(oldMode);

  const int16_t oldColour = getColour();
  setColour(8);
  int16_t justifyH = 1, justifyV = 1;
  getTextJustify(&justifyH, &justifyV);
  setTextJustify(2, 2);
  moveTo(static_cast<int16_t>(x1 + (x2 - x1) / 2), static_cast<int16_t>(y2 - 50));
  drawRomText(message);
  setTextJustify(justifyH, justifyV);
  setColour(oldColour);

  waitForKey(-1);

  if (saved) copyImageToScreen(&under, 0, 0, px0, py0, px1, py1, 0);
  if (under.magic == kitImageMagic) destroyImage(&under);
}

void waitForKey(int32_t ms) {
  if (ms == -1) {
    // A closed window ends the wait too: nobody is left to press the key.
    while (isKeyWaiting() != 1) {
      if (isCloseRequested() == 1) return;
    }
    readKey();
    return;
  }
  dropWaitingKey();
  const int16_t old = setEscapeAbortsDelay(1);
  delayMs(ms < 0 ? 0u : static_cast<uint32_t>(ms));
  setEscapeAbortsDelay(old);
  dropWaitingKey();
}
