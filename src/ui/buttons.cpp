// SPDX-License-Identifier: GPL-3.0-or-later
// Toolkit state, button faces, the highlight, the help band and the save stack.
#include "ui/buttons.h"

#include <cstdlib>
#include <cstring>

#include "app/pointer.h"
#include "ui/input.h"

// Holds the toolkit's shared state and draws the parts that menus, lists and boxes are made of.
// beginUi has to run first: it takes the sizes and the world rectangle from the context, lays out
// the help band and opens the save slots for use. A box then calls pushSaveUnder, draws itself,
// and calls popSaveUnder when it closes. The stack gives areas back newest first, so nested boxes
// have to close in the reverse order of opening.
UiState uiState;
int32_t uiAllocationsLeft = -1;

char* uiAllocate(size_t bytes) {
  if (uiAllocationsLeft == 0) return nullptr;
  // With a count of 2, two calls reach calloc and leave 1, then 0; the third returns nullptr. A
  // negative count is never changed. The memory comes from calloc, so it is released with free.
  if (uiAllocationsLeft > 0) --uiAllocationsLeft;
  return static_cast<char*>(std::calloc(bytes, 1));
}

namespace {

void dropWaitingKeys() {
  while (isKeyWaiting() == 1) readKey();
}

}  // namespace

int16_t pixelsAcross(int16_t n) { return displayToWorldX(n); }
int16_t pixelsDown(int16_t n) { return displayToWorldY(n); }

void beginUi(const AppContext& ctx) {
  UiState& ui = uiState;
  ui.displayType = ctx.videoMode;
  ui.charWidth = ctx.charWidth;
  ui.charHeight = ctx.charHeight;
  inputState.mousePresent = ctx.mousePresent;
  ui.buttonWidth = 200;
  // Multiplied before dividing, so the half is lost only at the end: a charHeight of 15 gives 22,
  // not 15.
  ui.itemHeight = static_cast<int16_t>(ctx.charHeight * 3 / 2);
  ui.halfButtonWidth = static_cast<int16_t>(ui.buttonWidth / 2);
  setRect(ui.screen, ctx.world[0], ctx.world[1], ctx.world[2], ctx.world[3]);
  ui.helpX = static_cast<int16_t>(ui.screen.x0 + 25);
  ui.helpY = static_cast<int16_t>(ui.screen.y1 - 24);
  setRect(ui.helpBand, static_cast<int16_t>(ui.screen.x0 + 1),
          static_cast<int16_t>(ui.screen.y1 - 50), ui.screen.x1, ui.screen.y1);
  inputEvent.keyPresent = 0;
  inputState.lastInputWasMouse = 1;
  // Read before the next line changes it, since endUi puts this pair back.
  getTextJustify(&ui.savedJustifyH, &ui.savedJustifyV);
  setTextJustify(1, 2);
  dropWaitingKeys();
  clearEvents();  // nor a click made on the screen before
  // uiState starts zeroed, and free == 0 means in use: without this loop the first pushSaveUnder
  // would return uiErrSlotBusy.
  for (SaveSlot& s : ui.slots) s.free = 1;
  showPointer(inputState.mousePresent);
}

int16_t endUi() {
  UiState& ui = uiState;
  setTextJustify(ui.savedJustifyH, ui.savedJustifyV);
  dropWaitingKeys();
  int16_t rc = 0;
  for (int16_t i = ui.saveCount; i >= 0; --i) rc = popSaveUnder();
  ui.saveCount = 0;
  return rc;
}

void setRect(Rect& r, int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  // Each axis is sorted by itself, so any two opposite corners will do: (10, 5) and (2, 8) give x
  // 2 to 10, y 5 to 8.
  r.x0 = xa < xb ? xa : xb;
  r.x1 = xa < xb ? xb : xa;
  r.y0 = ya < yb ? ya : yb;
  r.y1 = ya < yb ? yb : ya;
}

int16_t pointInRect(int16_t x, int16_t y, const Rect& r) {
  return (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) ? 1 : 0;
}

void centreRect(const Rect& outer, Rect& inner) {
  const int16_t w = static_cast<int16_t>(inner.x1 - inner.x0);
  const int16_t h = static_cast<int16_t>(inner.y1 - inner.y0);
  // Only the size of outer counts; its x0 and y0 are not added. An outer 1000 wide and an inner
  // 960 wide give x0 = 20 and x1 = 980.
  inner.x0 = static_cast<int16_t>((outer.x1 - outer.x0 - w) / 2);
  inner.y0 = static_cast<int16_t>((outer.y1 - outer.y0 - h) / 2);
  inner.x1 = static_cast<int16_t>(inner.x0 + w);
  inner.y1 = static_cast<int16_t>(inner.y0 + h);
}

int16_t stringWidth(const char* text) {
  return static_cast<int16_t>(std::strlen(text) * uiState.charWidth);
}

void drawTextIn(const char* text, int16_t colour) {
  const int16_t old = getColour();
  setColour(colour);
  drawRomText(text);
  setColour(old);
}

void drawButton(const Rect& r, int16_t style) {
  // Refusing other values here lets the default case below stand for buttonThinSunken alone.
  if (style < buttonRaised || style > buttonThinSunken) return;
  int16_t pattern = 0, fill = 0, transparent = 0;
  getFillStyle(&pattern, &fill, &transparent);
  const int16_t mode = getWriteMode();
  setWriteMode(kitReplace);
  setFillStyle(0, kitLightGrey, 0);
  hidePointer(inputState.mousePresent);
  switch (style) {
    case buttonRaised: drawBevelBox(r.x0, r.y0, r.x1, r.y1, kitWhite, kitDarkGrey, 2, 0); break;
    case buttonSunken: drawBevelBox(r.x0, r.y0, r.x1, r.y1, kitDarkGrey, kitWhite, 2, 0); break;
    case buttonThinRaised: drawFramedRect(r.x0, r.y0, r.x1, r.y1, 3, kitWhite, kitDarkGrey); break;
    default: drawFramedRect(r.x0, r.y0, r.x1, r.y1, 3, kitDarkGrey, kitWhite); break;
  }
  showPointer(inputState.mousePresent);
  setFillStyle(pattern, fill, transparent);
  setWriteMode(mode);
}

void toggleHighlight(const Rect& r) {
  if (r.x1 == r.x0 || r.y1 == r.y0) return;
  setColour(kitLightGrey);
  const int16_t mode = getWriteMode();
  setWriteMode(kitXor);
  setFillStyle(0, kitLightGrey, 0);
  hidePointer(inputState.mousePresent);
  drawRect(r.x0, r.y0, r.x1, r.y1, 2);
  // The fill above inverted the border too; inverting the outline again undoes that, so only the
  // inside stays changed. White shows as 15 xor 7 = 8, and a second call turns 8 back into 15.
  drawRect(r.x0, r.y0, r.x1, r.y1, 1);
  showPointer(inputState.mousePresent);
  setWriteMode(mode);
}

void clearHelpBand() {
  const Rect& b = uiState.helpBand;
  setFillStyle(0, kitBlue, 0);
  drawFramedRect(b.x0, b.y0, b.x1, b.y1, 3, kitLightBlue, kitBlue);
}

int16_t pushSaveUnder(const Rect& r) {
  UiState& ui = uiState;
  if (ui.saveCount >= saveStackSize) return uiErrStackFull;
  // Hidden before the copy, or the pointer would be saved as part of the picture and come back
  // with it.
  hidePointer(inputState.mousePresent);
  SaveSlot& slot = ui.slots[ui.saveCount];
  int16_t rc = 0;
  if (slot.free != 1) {
    rc = uiErrSlotBusy;
  } else {
    // A little larger than the area; only the area itself is copied in and out.
    const int16_t width = worldToDisplayX(static_cast<int16_t>(r.x1 - r.x0 + 5));
    const int16_t height = worldToDisplayY(static_cast<int16_t>(r.y1 - r.y0 + 5));
    slot.image = KitImage{};
    if (createImage(0, &slot.image, ui.displayType, width, height) != 0) {
      rc = -1;
    } else {
      slot.area = r;
      const int16_t page = getActivePage();
      if (copyScreenToImage(&slot.image, 0, 0, worldToDisplayX(r.x0), worldToDisplayY(r.y0),
                            worldToDisplayX(r.x1), worldToDisplayY(r.y1), page) != 0) {
        // The slot is not marked as used on this path, so no later pop would release the image.
        destroyImage(&slot.image);
        rc = -1;
      } else {
        // The slot is taken only after both kit calls have succeeded; a failed push leaves
        // saveCount and the older areas as they were.
        slot.page = page;
        slot.free = 0;
        ++ui.saveCount;
      }
    }
  }
  showPointer(inputState.mousePresent);
  return rc;
}

int16_t popSaveUnder() {
  UiState& ui = uiState;
  const int16_t mode = getWriteMode();
  setWriteMode(kitReplace);
  if (ui.saveCount <= 0) return uiErrStackEmpty;
  // saveCount is the index of the next slot to fill, so the newest saved area is one below it.
  --ui.saveCount;
  hidePointer(inputState.mousePresent);
  SaveSlot& slot = ui.slots[ui.saveCount];
  const Rect& a = slot.area;
  int16_t rc = 0;
  // The same conversions as in pushSaveUnder, and the page noted there, so the picture lands on
  // the pixels it came from even if another page is active now.
  if (copyImageToScreen(&slot.image, 0, 0, worldToDisplayX(a.x0), worldToDisplayY(a.y0),
                        worldToDisplayX(a.x1), worldToDisplayY(a.y1), slot.page) != 0)
    rc = -1;
  // The image goes whatever happened, so the slot can be used again.
  if (destroyImage(&slot.image) != 0) rc = -1;
  slot.free = 1;
  showPointer(inputState.mousePresent);
  setWriteMode(mode);
  return rc;
}
