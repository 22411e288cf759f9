// SPDX-License-Identifier: GPL-3.0-or-later
// The introduction: an announcement on black, a fade, the introduction picture with a notice
// under it, and a wipe. With the introduction off only its palette is set.
#include <cstring>

#include "app/error_report.h"
#include "app/libraries.h"
#include "app/texts.h"
#include "data/learner.h"
#include "screens/picture.h"
#include "screens/screens.h"

namespace {

// Closes the two libraries in order; -1 if either close failed (both are tried).
int16_t closeBoth(AppContext& ctx) {
  const int16_t a = useLibrary(ctx.libDisplay, 0);
  const int16_t b = useLibrary(ctx.libFont, 0);
  return a < 0 || b < 0 ? -1 : 0;
}

// Reports the code under the caller's line number and gives up the libraries, but frees no picture
// or font: callers release those first. `displayOpen` must be false once the display library has
// been closed, so that it isn't closed twice.
int16_t fail(AppContext& ctx, int line, int16_t code, bool displayOpen) {
  reportError(moduleProgram, line, code);
  if (displayOpen) useLibrary(ctx.libDisplay, 0);
  useLibrary(ctx.libFont, 0);
  return -1;
}

}  // namespace

// The palette step runs even with the introduction off. The full show loads the picture into
// memory early, so the display library can close before anything is drawn, while the font library
// stays open for a second font. From the load onwards, each exit has to free the picture. Failures
// give -1.
int16_t showIntroduction(AppContext& ctx) {
  const int16_t R = ctx.world[2], B = ctx.world[3], L = ctx.world[0], T = ctx.world[1];
  // The cast happens before the conversion, so sums passed in must fit 16 bits; only the converted
  // result is clamped.
  auto X = [](int v) { return worldToDisplayX(static_cast<int16_t>(v)); };
  auto Y = [](int v) { return worldToDisplayY(static_cast<int16_t>(v)); };

  if (useLibrary(ctx.libDisplay, 1) < 0) return -1;
  if (useLibrary(ctx.libFont, 1) < 0) {
    useLibrary(ctx.libDisplay, 0);
    return -1;
  }
  int16_t w = 0, h = 0;
  // Fills `ctx.palette` as well as the size in world units, so it has to come before the palette
  // is set and before the early return.
  if (readPictureInfo(ctx.libDisplay, "gx_01.gif", &w, &h, ctx.palette) < 0) {
    closeBoth(ctx);
    return -1;
  }
  int16_t rc = 0;
  if (ctx.displayClass > 3 && (rc = setDisplayPalette(ctx.palette)) < 0)
    return fail(ctx, __LINE__, rc, true);
  // Nothing but the two libraries is held yet, so a failed close is the one error left to return.
  if (preferences().showIntro != 1) return closeBoth(ctx);

  KitImage image {};
  Font font {};
  if ((rc = loadGif(0, &ctx.libDisplay.handle, "gx_01.gif", &image, getDisplayType())) < 0)
    return fail(ctx, __LINE__, rc, true);
  if ((rc = loadLibraryFont(0, &ctx.libFont.handle, "font001.gft", &font)) < 0) {
    freePicture(&image);
    return fail(ctx, __LINE__, rc, true);
  }
  if (useLibrary(ctx.libDisplay, 0) < 0) {
    freeFont(&font);
    freePicture(&image);
    useLibrary(ctx.libFont, 0);
    return -1;
  }

  // The announcement: three lines on the column that centres the last one.
  selectFont(&font);
  setTextFace(33);
  setTextColour(kitWhite, kitBlack);
  setTextAlign(1, 8);
  clearDisplay(kitBlack, 0);
  const char* const company = textOf(TextId::introCompany);
  const int16_t lineHeight = fontHeight();
  // The last line's width fixes x for all three. If it measures 200 pixels on a 640-pixel view
  // starting at 0, x is 220; the lines then sit one font height apart around the middle.
  const int16_t x = static_cast<int16_t>((X(R - L) - measureText(company)) / 2);
  const int16_t y = static_cast<int16_t>((Y(B - T) - lineHeight) / 2);
  drawText(textOf(TextId::introQuality), x, static_cast<int16_t>(y - lineHeight));
  drawText(textOf(TextId::introProductFrom), x, y);
  drawText(company, x, static_cast<int16_t>(y + lineHeight));
  // Freed now because the same `font` variable is loaded again for the notice. `fail` isn't used
  // here, as the picture has to go too and the display library is already closed.
  if ((rc = freeFont(&font)) < 0) {
    freePicture(&image);
    reportError(moduleProgram, __LINE__, rc);
    useLibrary(ctx.libFont, 0);
    return -1;
  }
  waitForKey(2000);

  // A close request skips the rest of the show: the program is on its way out.
  if (isCloseRequested() != 1) {
    // A failed fade isn't an error: the screen is simply cleared to black and the show goes on.
    if (ctx.displayClass > 3 &&
        fadePalette(ctx.palette, 0, static_cast<int16_t>(ctx.maxColour + 1), 1, kitFadeOut) < 0)
      clearDisplay(kitBlack, 0);
    clearDisplay(kitDarkGrey, 0);
    // The fade out has darkened the colours, so the palette is set again before the picture is
    // copied.
    if (ctx.displayClass > 3 && (rc = setDisplayPalette(ctx.palette)) < 0) {
      freePicture(&image);
      return fail(ctx, __LINE__, rc, false);
    }
    rc = copyImageToScreen(&image, 0, 0, X((R - w) / 2), Y((B - h) / 2), X(R / 2 + w),
                           Y(B / 2 + h), 0);
    if (rc < 0) {
      freePicture(&image);
      return fail(ctx, __LINE__, rc, false);
    }
    if ((rc = loadLibraryFont(0, &ctx.libFont.handle, "font003.gft", &font)) < 0) {
      freePicture(&image);
      return fail(ctx, __LINE__, rc, false);
    }
    selectFont(&font);
    setTextFace(0);
    setTextColour(kitWhite, kitDarkGrey);
    setTextAlign(2, 8);
    const int16_t nx = X((R - L) / 2);
    // Two font heights above the bottom: with a 16-pixel font and the bottom at 480, the notice is
    // drawn at 448.
    const int16_t ny = static_cast<int16_t>(Y(B) - 2 * fontHeight());
    const char* const notice = textOf(TextId::introNotice);
    drawText(notice, nx, ny);
    waitForKey(5000);
    // Face 0 paints whole cells, so the same line in the background colour erases it.
    setTextColour(kitDarkGrey, kitDarkGrey);
    drawText(notice, nx, ny);
    if ((rc = freeFont(&font)) < 0) {
      freePicture(&image);
      reportError(moduleProgram, __LINE__, rc);
      return -1;
    }
  }
  if (useLibrary(ctx.libFont, 0) < 0) {
    freePicture(&image);
    return -1;
  }

  // Asked again because a close may have arrived while the notice was up.
  if (isCloseRequested() != 1) {
    setEffectDelay(0, 0);
    int16_t gx = 0, gy = 0, step = 0;
    // The grain is shared kit state, so it is read before the wipe changes it and put back
    // afterwards.
    getEffectGrain(&gx, &gy, &step);
    setEffectGrain(20, 20, 1);
    setEffect(7);
    // Ten units larger than the picture, so the wipe begins 5 units outside its left and top
    // edges: with R = 1024 and w = 300 it starts at 357, the picture at 362.
    const int16_t ww = static_cast<int16_t>(w + 10), wh = static_cast<int16_t>(h + 10);
    clearWithEffect(X((R - ww) / 2), Y((B - wh) / 2), X((R - ww) / 2 + ww), Y((B - wh) / 2 + wh),
                    kitDarkGrey, 2);
    setEffectGrain(gx, gy, step);
  }
  freePicture(&image);
  // A show cut short by a close also returns 0. The caller takes anything else as a failed start,
  // whereas the main loop notices the close itself and leaves by the saving path.
  return 0;
}
