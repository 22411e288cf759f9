// SPDX-License-Identifier: GPL-3.0-or-later
// The backdrop of the exercise and statistics screens and the on-screen keyboard with its
// inverted keys.
#include "keyboard/keyboard.h"

#include <cstdio>
#include <cstring>

#include "app/display.h"
#include "app/error_report.h"
#include "app/libraries.h"
#include "app/pointer.h"
#include "app/texts.h"
#include "ui/input.h"

namespace {

// The fill settings a caller had, held while a screen function draws with its own.
struct FillStyle {
  int16_t pattern, colour, transparent;
};
FillStyle saveFill() {
  FillStyle f{};
  getFillStyle(&f.pattern, &f.colour, &f.transparent);
  return f;
}
void restoreFill(const FillStyle& f) { setFillStyle(f.pattern, f.colour, f.transparent); }

// The toolkit's highlight (fill and outline in exclusive-or, so the border comes back) as the
// one fill of the inside it amounts to: the same pixels for a third less work per key.
// A tall Enter's lower part (footLeft..x1 across the row below) is inverted with it, from
// the row line down, so that the L comes out as one face.
void invertKey(const KeyRect& r, int16_t footLeft = -1) {
  if (r.x1 == r.x0 || r.y1 == r.y0) return;
  const int16_t x0 = static_cast<int16_t>(worldToDisplayX(r.x0) + 1);
  const int16_t y0 = static_cast<int16_t>(worldToDisplayY(r.y0) + 1);
  const int16_t x1 = static_cast<int16_t>(worldToDisplayX(r.x1) - 1);
  const int16_t y1 = static_cast<int16_t>(worldToDisplayY(r.y1) - 1);
  setColour(kitLightGrey);
  const int16_t mode = getWriteMode(), worldMode = getWorldMode();
  setWriteMode(kitXor);
  setFillStyle(0, kitLightGrey, 0);
  setWorldMode(0);
  if (x0 <= x1 && y0 <= y1) drawRect(x0, y0, x1, y1, 2);
  if (footLeft >= 0) {
    const int16_t fx0 = static_cast<int16_t>(worldToDisplayX(footLeft) + 1);
    const int16_t fy1 = static_cast<int16_t>(
        worldToDisplayY(static_cast<int16_t>(r.y1 + keyboardKeyHeight)) - 1);
    if (fx0 <= x1 && y1 + 1 <= fy1) drawRect(fx0, static_cast<int16_t>(y1 + 1), x1, fy1, 2);
  }
  setWorldMode(worldMode);
  setWriteMode(mode);
}

// An ISO Enter: the top row's part and the narrower part below as one raised L, the seam
// between the two boxes filled with the face and the right edge's shadow carried across it
// (the two boxes' corners would notch it there).
void drawTallEnter(const KeyRect& r) {
  const int16_t footLeft = tallEnterFootLeft(r.x1);
  drawBevelBox(r.x0, r.y0, r.x1, r.y1, kitWhite, kitDarkGrey, 3, 0);
  drawBevelBox(footLeft, r.y1, r.x1, static_cast<int16_t>(r.y1 + keyboardKeyHeight), kitWhite,
               kitDarkGrey, 3, 0);
  const int16_t worldMode = getWorldMode();
  const int16_t px0 = static_cast<int16_t>(worldToDisplayX(footLeft) + 4);
  const int16_t px1 = static_cast<int16_t>(worldToDisplayX(r.x1) - 4);
  const int16_t py = worldToDisplayY(r.y1);
  setWorldMode(0);
  if (px0 <= px1) drawRect(px0, static_cast<int16_t>(py - 4), px1, static_cast<int16_t>(py + 4), 2);
  const FillStyle face = saveFill();
  setFillStyle(0, kitDarkGrey, 0);
  drawRect(static_cast<int16_t>(px1 + 1), static_cast<int16_t>(py - 3),
           static_cast<int16_t>(px1 + 3), static_cast<int16_t>(py + 3), 2);
  restoreFill(face);
  setWorldMode(worldMode);
}

// Takes the position in world units and converts it; h and v say how the text sits around that
// point.
void legend(const char* text, int16_t x, int16_t y, int16_t h, int16_t v) {
  setTextAlign(h, v);
  drawText(text, worldToDisplayX(x), worldToDisplayY(y));
}

const char* keyWord(uint8_t kind) {
  switch (kind) {
    case keyBackSpace: return textOf(TextId::keyBackSpace);
    case keyTab: return textOf(TextId::keyTab);
    case keyEnter: return textOf(TextId::keyEnter);
    case keyLeftCtrl:
    case keyRightCtrl: return textOf(TextId::keyCtrl);
    case keyLeftShift:
    case keyRightShift: return textOf(TextId::keyShift);
    case keyLeftAlt:
    case keyRightAlt: return textOf(TextId::keyAlt);
    case keySpace: return textOf(TextId::keySpace);
    case keyCaps: return textOf(TextId::keyCaps);
    default: return nullptr;
  }
}

const char* shortKeyWord(const char* word) {
  return std::strcmp(word, textOf(TextId::keyBackSpace)) == 0 ? textOf(TextId::keyBackSpaceShort)
                                                               : word;
}

int16_t drawKeyboard(AppContext& ctx, int16_t x0, int16_t y0, const KeyFill* fills) {
  if (useLibrary(ctx.libFont, 1) < 0) {
    reportError(moduleProgram, __LINE__, -1);
    return -1;
  }
  Font font{};
  int16_t rc = loadLibraryFont(0, &ctx.libFont.handle, "font004.gft", &font);
  if (rc < 0) {
    reportError(moduleProgram, __LINE__, rc);
    useLibrary(ctx.libFont, 0);
    return -1;
  }
  selectFont(&font);
  setTextFace(kitFaceTransparent);
  setTextColour(kitBlack, kitBlack);
  hidePointer(ctx.mousePresent);
  drawBevelBox(x0, y0, static_cast<int16_t>(x0 + 700), static_cast<int16_t>(y0 + 240), kitWhite,
               kitDarkGrey, 3, 0);
  for (int i = 0; i < keyboardKeyCount; ++i) {
    KeyboardKey& key = keyboardLayout[i];
    key.highlighted = 0;
    const KeyRect r = keyRect(i, x0, y0);
    if (fills != nullptr) setFillStyle(fills[i].pattern, fills[i].colour, 0);
    if (isTallEnter(static_cast<int16_t>(i)))
      drawTallEnter(r);
    else
      drawBevelBox(r.x0, r.y0, r.x1, r.y1, kitWhite, kitDarkGrey, 3, 0);
    if (fills != nullptr) setFillStyle(0, kitLightGrey, 0);
    char text[12];
    const int16_t mid = static_cast<int16_t>(r.x0 + key.width / 2);
    const int16_t right = static_cast<int16_t>(r.x0 + key.width - 7);
    const int16_t topLeft = static_cast<int16_t>(r.x0 + 7);
    if (key.altGrChar != 0) {
      // As the keycaps of such keyboards: Shift's top left, the plain one bottom left (a
      // letter's capital alone at the top left), AltGr's bottom right; the two of the left
      // column set by their ink at the face's top and bottom. Where a key is too short for two
      // rows of capitals (640x350), the plain one stands right of Shift's instead.
      const int16_t faceTop = static_cast<int16_t>(worldToDisplayY(r.y0) + 3 - font.ascent / 5);
      const int16_t faceBase =
          static_cast<int16_t>(worldToDisplayY(r.y1) - 4 - font.descent / 3);
      const int16_t leftX = worldToDisplayX(topLeft);
      const int keyHeight = worldToDisplayY(r.y1) - worldToDisplayY(r.y0);
      const bool twoRows = keyHeight >= font.ascent * 3 / 2 + 7;
      std::snprintf(text, sizeof text, "%c", key.shiftedChar);
      setTextAlign(1, 8);
      drawText(text, leftX, faceTop);
      const int16_t shiftedWidth = measureText(text);
      setTextAlign(1, 2);
      if (key.kind == keySymbol) {
        std::snprintf(text, sizeof text, "%c", key.plainChar);
        drawText(text, twoRows ? leftX : static_cast<int16_t>(leftX + shiftedWidth + 1),
                 faceBase);
      }
      std::snprintf(text, sizeof text, "%c", key.altGrChar);
      setTextAlign(4, 2);
      drawText(text,
               twoRows ? worldToDisplayX(right) : static_cast<int16_t>(worldToDisplayX(r.x1) - 4),
               faceBase);
    } else if (key.kind == keySymbol) {
      std::snprintf(text, sizeof text, "%c", key.shiftedChar);
      legend(text, topLeft, static_cast<int16_t>(r.y0 + 7), 1, 8);
      std::snprintf(text, sizeof text, "%c", key.plainChar);
      legend(text, right, static_cast<int16_t>(r.y0 + 33), 4, 2);
    } else if (key.kind == keyLetter) {
      std::snprintf(text, sizeof text, "%c", key.shiftedChar);
      legend(text, mid, static_cast<int16_t>(r.y0 + 20), 2, 4);
    } else if (const char* word = keyWord(key.kind)) {
      // A word wider than the key's face (BackSpace in some modes' fonts) is shortened.
      const int16_t face = static_cast<int16_t>(worldToDisplayX(r.x1) - worldToDisplayX(r.x0) - 8);
      std::snprintf(text, sizeof text, "%s", measureText(word) > face ? shortKeyWord(word) : word);
      legend(text, mid, static_cast<int16_t>(r.y0 + 20), 2, 4);
    }
  }
  showPointer(ctx.mousePresent);
  rc = freeFont(&font);
  if (rc < 0) {
    reportError(moduleProgram, __LINE__, rc);
    useLibrary(ctx.libFont, 0);
    return -1;
  }
  if (useLibrary(ctx.libFont, 0) < 0) return -1;
  return 0;
}

// Undoes the last highlight, then lights the keys of ch (Enter for 0). Only keys whose state
// changes are drawn: a key lit before and after keeps its pixels.
void moveHighlight(uint8_t ch, int16_t x0, int16_t y0) {
  uint8_t wanted[keyboardMaxKeys];
  keysForChar(ch, wanted);
  int16_t prevRight = 0;
  for (int i = 0; i < keyboardKeyCount; ++i) {
    KeyboardKey& key = keyboardLayout[i];
    const int16_t left = key.x == -1 ? prevRight : static_cast<int16_t>(x0 + key.x);
    prevRight = static_cast<int16_t>(left + key.width);
    if (key.highlighted == wanted[i]) continue;
    const KeyRect r{left, static_cast<int16_t>(y0 + key.y), prevRight,
                    static_cast<int16_t>(y0 + key.y + keyboardKeyHeight)};
    invertKey(r, isTallEnter(static_cast<int16_t>(i)) ? tallEnterFootLeft(r.x1) : -1);
    key.highlighted = wanted[i];
  }
}

}  // namespace

int16_t drawScreenBackdrop(AppContext& ctx) {
  const FillStyle saved = saveFill();
  setFillStyle(0, kitBlue, 0);
  if (useLibrary(ctx.libFont, 1) < 0) {
    restoreFill(saved);
    return -1;
  }
  Font font{};
  int16_t rc = loadLibraryFont(0, &ctx.libFont.handle, "font004.gft", &font);
  if (rc < 0) {
    reportError(moduleProgram, __LINE__, rc);
    useLibrary(ctx.libFont, 0);
    return -1;
  }
  if (useLibrary(ctx.libFont, 0) < 0) {
    freeFont(&font);
    return -1;
  }
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2];
  hidePointer(ctx.mousePresent);
  clearDisplay(kitBlue, 0);
  if (setTextArea(ctx.world[0], ctx.world[1], ctx.world[2], ctx.world[3]) < 0) {
    showPointer(ctx.mousePresent);
    freeFont(&font);
    return -1;
  }
  setColour(kitLightBlue);
  drawLine(L, static_cast<int16_t>(T + 20), R, static_cast<int16_t>(T + 20));
  setColour(kitBlack);
  drawLine(L, static_cast<int16_t>(T + 130), R, static_cast<int16_t>(T + 130));
  drawBevelBox(static_cast<int16_t>(R - 100), static_cast<int16_t>(T + 30),
               static_cast<int16_t>(R - 10), static_cast<int16_t>(T + 120), kitLightBlue, kitBlue,
               2, 0);
  const int16_t upper[] = {20, 60, 40, 40, 70, 40, 90, 60, 90, 90};
  const int16_t lower[] = {90, 90, 70, 110, 40, 110, 20, 90, 20, 60};
  setColour(kitLightBlue);
  for (int i = 0; i + 3 < 10; i += 2)
    drawLine(static_cast<int16_t>(R - upper[i]), static_cast<int16_t>(T + upper[i + 1]),
             static_cast<int16_t>(R - upper[i + 2]), static_cast<int16_t>(T + upper[i + 3]));
  setColour(kitBlack);
  for (int i = 0; i + 3 < 10; i += 2)
    drawLine(static_cast<int16_t>(R - lower[i]), static_cast<int16_t>(T + lower[i + 1]),
             static_cast<int16_t>(R - lower[i + 2]), static_cast<int16_t>(T + lower[i + 3]));
  selectFont(&font);
  setTextFace(kitFaceTransparent);
  setTextColour(kitLightCyan, kitBlue);
  setTextAlign(2, 4);
  drawText(textOf(TextId::exitButton), worldToDisplayX(static_cast<int16_t>(R - 55)),
           worldToDisplayY(static_cast<int16_t>(T + 75)));
  showPointer(ctx.mousePresent);
  rc = freeFont(&font);
  if (rc < 0) {
    reportError(moduleProgram, __LINE__, rc);
    return -1;
  }
  restoreFill(saved);
  return 0;
}

int16_t showKeyboard(AppContext& ctx, int16_t mode, uint8_t ch) {
  if (mode != 0 && mode != 1) return 0;
  const FillStyle saved = saveFill();
  setFillStyle(0, kitLightGrey, 0);
  const int16_t x0 = static_cast<int16_t>(ctx.world[2] - 720);
  const int16_t y0 = static_cast<int16_t>(ctx.world[1] + 150);
  if (mode == 0) {
    if (drawKeyboard(ctx, x0, y0, nullptr) < 0) return -1;
  } else {
    moveHighlight(ch, x0, y0);
  }
  restoreFill(saved);
  return 0;
}

int16_t showShadedKeyboard(AppContext& ctx, const KeyFill fills[keyboardMaxKeys]) {
  const FillStyle saved = saveFill();
  const int16_t back = getBackColour();
  // A pattern's gaps are white, so that every band but the plain one stands out from the
  // grey of a key without keystrokes.
  setBackColour(kitWhite);
  setFillStyle(0, kitLightGrey, 0);
  const int16_t rc = drawKeyboard(ctx, static_cast<int16_t>(ctx.world[2] - 720),
                                  static_cast<int16_t>(ctx.world[1] + 150), fills);
  setBackColour(back);
  if (rc < 0) return -1;
  restoreFill(saved);
  return 0;
}
