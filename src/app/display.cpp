// SPDX-License-Identifier: GPL-3.0-or-later
// Display set-up. Every kit failure is reported under "gui" and gives -1.
#include "app/display.h"

#include <cstdio>
#include <cstring>

#include "app/error_report.h"
#include "app/pointer.h"
#include "app/texts.h"

// Chooses a video mode, switches the kit to it and records the screen's facts in the context for
// later steps. setUpDisplay runs first: it calls selectVideoMode, then stores sizes, palette class
// and text metrics. setUpViewport and nameLibraries both work from those stored values, so they
// come after it. shutDownDisplay undoes the mouse and the graphics mode.
int8_t videoModeCandidates[videoModeChoices + 2] = {
    40, 40, 26, 28, 29, 30, 35, 39, 13, 27, 21, 25, 34, 37, 12,
    17, 20, 24, 33, 38, 10, 14, 18, 22, 31, 7,  5,  -1,
};

// The order must follow videoModeCandidates from its byte 1: type 7 at index 25 there takes the
// name at index 24 here. Adding or moving a mode means changing both tables.
const TextId videoModeNames[videoModeChoices] = {
    TextId::videoModeVesa105H,   TextId::videoModeTsengLab38H, TextId::videoModeParadise60H,
    TextId::videoModeVideo76AH,  TextId::videoModeAti64H,      TextId::videoModeTrident62H,
    TextId::videoModeVesa103H,   TextId::videoModeTseng30H,    TextId::videoModeParadise5CH,
    TextId::videoModeVideo769H,  TextId::videoModeAti63H,      TextId::videoModeTrident5EH,
    TextId::videoModeVesa101H,   TextId::videoModeTseng2EH,    TextId::videoModeParadise5FH,
    TextId::videoModeVideo767H,  TextId::videoModeAti62H,      TextId::videoModeTrident5DH,
    TextId::videoModeVesa102H,   TextId::videoModeTsengLab29H, TextId::videoModeParadise58H,
    TextId::videoModeVideo762H,  TextId::videoModeAti54H,      TextId::videoModeTrident5BH,
    TextId::videoModeVgaMode12H, TextId::videoModeEgaMode10H,
};

// Types without a case, such as 40, fall to square pixels and the 16-pixel font.
TextMetrics textMetricsFor(int16_t displayType) {
  switch (displayType) {
    case 0: case 2: case 8: return {120, kitRom8x14, 14};
    case 1: case 3: return {240, kitRom8x14, 14};
    case 4: return {126, kitRom8x14, 14};
    case 5: case 11: return {137, kitRom8x14, 14};
    case 9: return {143, kitRom8x14, 14};
    case 16: case 19: case 23: return {83, kitRom8x14, 14};
    default: return {100, kitRom8x16, 16};
  }
}

int16_t selectVideoMode(AppContext& ctx, int8_t* candidates) {
  if (queryVesa() == 0) selectChipset(7);
  // The end mark is looked for after the requested byte, so a settings file whose mode byte
  // happens to be -1 is an unsupported request rather than an empty list.
  int n = 1;
  while (n < videoModeChoices + 1 && candidates[n] != -1) ++n;

  std::memset(ctx.videoModes, 0, sizeof ctx.videoModes);
  int listed = 0;
  // Starts at 1 because byte 0 only repeats a type as the request and has no name of its own.
  for (int i = 1; i < n && listed < 30; ++i) {
    if (verifyDisplayType(candidates[i]) != 0) continue;
    ctx.videoModes[listed].displayType = candidates[i];
    std::snprintf(ctx.videoModes[listed].name, sizeof ctx.videoModes[listed].name, "%s",
                  textOf(videoModeNames[i - 1]));
    ++listed;
  }
  int chosen = -1;
  // Byte 0 is tried first, so a usable request wins; otherwise the list's order decides. The -1
  // test matters for byte 0 alone, since n stops at the end mark.
  for (int i = 0; i < n && chosen < 0; ++i)
    if (candidates[i] != -1 && verifyDisplayType(candidates[i]) == 0) chosen = i;
  if (chosen < 0) {
    reportError(moduleGraphics, __LINE__, -5000);
    return -1;
  }
  ctx.videoMode = candidates[chosen];

  int16_t rc = setDisplayType(ctx.videoMode);
  if (rc == 0) rc = setGraphicsMode(1);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  return 0;
}

int16_t setUpDisplay(AppContext& ctx, int8_t* candidates) {
  if (selectVideoMode(ctx, candidates) < 0) return -1;
  setEscapeAbortsDelay(0);
  setBlitOption(1);
  ctx.maxX = getMaxX();
  ctx.maxY = getMaxY();
  ctx.maxColour = getMaxColour();
  // The world is always 1024 x 768; the viewport is the whole screen of the mode.
  const int16_t world[4] = {0, 0, 1024, 768};
  std::memcpy(ctx.world, world, sizeof world);
  const int16_t viewport[4] = {0, 0, ctx.maxX, ctx.maxY};
  std::memcpy(ctx.viewport, viewport, sizeof viewport);
  ctx.displayClass = getPaletteType(ctx.videoMode);
  // Character sizes are in pixels here; setUpViewport turns them into world units.
  ctx.charWidth = 8;
  const TextMetrics m = textMetricsFor(ctx.videoMode);
  ctx.aspect = m.aspect;
  ctx.romFontSize = m.romFontSize;
  ctx.charHeight = m.charHeight;
  int16_t rc = setAspect(ctx.aspect);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  rc = setRomFont(ctx.romFontSize, 1);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  initPointer(ctx.mousePresent, ctx.mouseSpare);
  return 0;
}

// Needs the viewport, world and pixel metrics that setUpDisplay stored. The character sizes are
// converted in place, so a second call without a fresh setUpDisplay would scale them twice.
int16_t setUpViewport(AppContext& ctx) {
  const int16_t* v = ctx.viewport;
  const int16_t* w = ctx.world;
  int16_t rc = setViewport(v[0], v[1], v[2], v[3]);
  if (rc == 0) rc = setWorld(w[0], w[1], w[2], w[3]);
  if (rc == 0) rc = setWorldMode(1);
  if (rc == 0) rc = setWorldInvertY(0);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  std::memcpy(ctx.window, ctx.world, sizeof ctx.window);
  // The conversion depends on the viewport and world set above: 8 pixels on a 640-pixel-wide
  // screen are about 12.8 of the 1024 world units.
  ctx.charWidth = displayToWorldX(ctx.charWidth);
  ctx.charHeight = displayToWorldY(ctx.charHeight);
  return setTextArea(ctx.window[0], ctx.window[1], ctx.window[2], ctx.window[3]);
}

// The kit's window is set in pixels, so world corners are converted first; with world mode off the
// arguments pass through unchanged.
int16_t setTextArea(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (getWorldMode() == 1) {
    x0 = worldToDisplayX(x0);
    y0 = worldToDisplayY(y0);
    x1 = worldToDisplayX(x1);
    y1 = worldToDisplayY(y1);
  }
  const int16_t rc = setTextWindow(x0, y0, x1, y1);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  return 0;
}

namespace {

void setName(ResourceLibrary& slot, const char* name) {
  std::snprintf(slot.fileName, sizeof slot.fileName, "%s", name);
}

// The extension goes on the stem only if it fits the slot; a longer stem keeps its name and
// fails at its first use like any other missing library.
void appendExtension(ResourceLibrary& slot, const char* extension) {
  const size_t used = std::strlen(slot.fileName);
  // The strict comparison leaves room for the terminator in the 13 bytes: a stem of 8 plus ".VGA"
  // makes 12 and fits, a stem of 9 does not.
  if (used + std::strlen(extension) < sizeof slot.fileName)
    std::memcpy(slot.fileName + used, extension, std::strlen(extension) + 1);
}

}  // namespace

// libPhoto must already hold its stem, because the extension is appended to whatever is there. A
// display class other than 3, 4 or 5 sets the lesson library's name and leaves the rest as they
// were.
void nameLibraries(AppContext& ctx) {
  setName(ctx.libLesson, "LESSON.GXL");
  switch (ctx.displayClass) {
    case 3:
      setName(ctx.libDisplay, "EGAVGA.GXL");
      setName(ctx.libFont, "FONT.EGA");
      appendExtension(ctx.libPhoto, ".EGA");
      break;
    case 4:
      setName(ctx.libDisplay, "EGAVGA.GXL");
      setName(ctx.libFont, "FONT.VGA");
      appendExtension(ctx.libPhoto, ".VGA");
      break;
    case 5:
      setName(ctx.libDisplay, "XGA.GXL");
      // maxX and maxY are the last pixel positions, so 640 x 480 gives 639 and 479 and keeps the
      // VGA font, while 800 x 600 takes the XGA one.
      setName(ctx.libFont, ctx.maxX > 640 || ctx.maxY > 480 ? "FONT.XGA" : "FONT.VGA");
      appendExtension(ctx.libPhoto, ".XGA");
      break;
    default:
      break;
  }
}

// Unlike the set-up steps, a failure here is handed back without a report.
int16_t shutDownDisplay(AppContext& ctx) {
  if (ctx.mousePresent == 1) stopMouse();
  return setGraphicsMode(0);
}
