// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen: a blue wall of tiles with random cuts, the title picture keyed on blue in
// the lower right corner, and the help band the menus write into.
#include "app/error_report.h"
#include "app/libraries.h"
#include "app/pointer.h"
#include "screens/picture.h"
#include "screens/screens.h"
#include "ui/input.h"

namespace {

// Pass the image only while it is loaded, and nullptr before the load or after a free. The result
// is a plain -1 because the code has already been reported here.
int16_t fail(AppContext& ctx, int line, int16_t code, KitImage* image) {
  reportError(moduleProgram, line, code);
  if (image != nullptr) freePicture(image);
  useLibrary(ctx.libDisplay, 0);
  return -1;
}

int16_t X(int v) { return worldToDisplayX(static_cast<int16_t>(v)); }
int16_t Y(int v) { return worldToDisplayY(static_cast<int16_t>(v)); }

// Rows of tiles 15 units apart; every row after the first starts with a piece of the tile
// cut at a random place, at least a third of its width.
int16_t drawWall(AppContext& ctx, const KitImage& image, int w, int h) {
  const int R = ctx.world[2], B = ctx.world[3];
  // Only the low 16 bits of the timer count, so the cuts vary with the time of drawing but repeat
  // for the same reading, as under a replay's virtual clock.
  seedRandom(static_cast<uint16_t>(readTimer()));
  bool firstRow = true;
  // The last row and the last tile of a row need only start inside the world, and may run past its
  // edge. With h = 45, rows start at 15, 75, 135 and so on.
  for (int y = 15; y < B; y += h + 15) {
    int x = firstRow ? 15 : 0;
    bool firstTile = true;
    while (x < R) {
      int16_t sx = 0;
      int cw = w;
      if (!firstRow && firstTile) {
        // `sx` is in display pixels and `cw` in world units. With w = 60, a cut worth 45 units
        // leaves 15, under the 20 required, and is drawn again; one worth 40 leaves 20 and is
        // kept, putting the next tile at x = 35.
        do {
          sx = static_cast<int16_t>(randomBelow(static_cast<uint16_t>(X(w))));
          cw = w - displayToWorldX(sx);
        } while (cw < w / 3);
      }
      const int16_t rc = copyImageToScreen(&image, sx, 0, X(x), Y(y), X(x + w), Y(y + h), 0);
      // Returned unreported: the caller reports it and frees the tile.
      if (rc < 0) return rc;
      x += cw + 15;
      firstTile = false;
    }
    firstRow = false;
  }
  return 0;
}

}  // namespace

// Redraws everything from nothing, as the main loop asks on every pass. The pointer stays hidden
// until the drawing is done.
int16_t showMainScreen(AppContext& ctx) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  hidePointer(ctx.mousePresent);
  setRomFont(ctx.romFontSize, 1);
  clearDisplay(kitBlue, 0);
  int16_t rc = 0;
  if (ctx.mousePresent == 1 && (rc = setMouseBounds(X(L), Y(T), X(R), Y(B))) < 0) {
    reportError(moduleProgram, __LINE__, rc);
    return -1;
  }
  if (useLibrary(ctx.libDisplay, 1) < 0) return -1;

  int16_t w = 0, h = 0;
  // A picture whose details can't be read is left out without failing the screen; errors after
  // that point do fail it.
  if (readPictureInfo(ctx.libDisplay, "gx_02.gif", &w, &h, ctx.palette) == 0) {
    if (ctx.displayClass > 3 && (rc = setDisplayPalette(ctx.palette)) < 0)
      return fail(ctx, __LINE__, rc, nullptr);
    KitImage tile {};
    if ((rc = loadGif(0, &ctx.libDisplay.handle, "gx_02.gif", &tile, getDisplayType())) < 0)
      return fail(ctx, __LINE__, rc, nullptr);
    if ((rc = drawWall(ctx, tile, w, h)) < 0) return fail(ctx, __LINE__, rc, &tile);
    if ((rc = freePicture(&tile)) < 0) return fail(ctx, __LINE__, rc, nullptr);
  }

  // This overwrites the tile's size and palette, so the wall must be finished first.
  if (readPictureInfo(ctx.libDisplay, "gx_03.gif", &w, &h, ctx.palette) == 0) {
    if (ctx.displayClass > 3 && (rc = setDisplayPalette(ctx.palette)) < 0)
      return fail(ctx, __LINE__, rc, nullptr);
    KitImage title {};
    if ((rc = loadGif(0, &ctx.libDisplay.handle, "gx_03.gif", &title, getDisplayType())) < 0)
      return fail(ctx, __LINE__, rc, nullptr);
    // Set before the effect image is made from the title, so that blue is the key.
    setKeyColour(kitBlue);
    KitEffectImage keyed {};
    // If no effect image can be made, the title is skipped but the help band is still drawn.
    if (createEffectImage(&title, &keyed) == 0) {
      // The margins are world units and the image size is pixels, so the subtraction follows the
      // conversion. At 640 pixels for 1024 units, X(1014) is 634, and a 200-pixel title starts at
      // 434.
      rc = showEffectImage(&keyed, static_cast<int16_t>(X(R - 10) - keyed.width),
                           static_cast<int16_t>(Y(B - 60) - keyed.height), 0);
      // Destroyed before `rc` is checked, so a failed show releases it too; the show's error is
      // reported in preference to this one.
      const int16_t destroyed = destroyEffectImage(&keyed);
      if (rc < 0 || destroyed < 0) return fail(ctx, __LINE__, rc < 0 ? rc : destroyed, &title);
    }
    setFillStyle(0, kitBlue, 0);
    // Unlike the image calls, this one is given world units unconverted. The band's top at B - 50
    // leaves 10 units below the title.
    drawFramedRect(static_cast<int16_t>(L + 1), static_cast<int16_t>(B - 50), R, B, 3, kitLightBlue,
                   kitBlue);
    if ((rc = freePicture(&title)) < 0) return fail(ctx, __LINE__, rc, nullptr);
  }

  if ((rc = useLibrary(ctx.libDisplay, 0)) < 0) return -1;
  showPointer(ctx.mousePresent);
  return 0;
}
