// SPDX-License-Identifier: GPL-3.0-or-later
// Display modes: the supported display types, the software framebuffer of the current mode and
// its palette. Opening a mode opens the device's window of the same size; presenting happens in
// kitPoll, never here.
#include <cstdlib>
#include <cstring>

#include "kit/device/device.h"
#include "kit/kit_internal.h"

// Turns a display type into a running mode through a fixed table: setDisplayType only records the
// type, and setGraphicsMode(1) then allocates the buffers, opens the device and fills kitScreen
// and kitState. A type chosen while a mode is open takes effect at the next setGraphicsMode(1).
// Palette calls write kitScreen.palette and raise paletteChanged rather than calling the device.
// Size and colour queries read kitScreen while a mode is open and the table row otherwise.
const uint8_t kitStandardPalette[16 * 3] = {
    0x00, 0x00, 0x00,  0x00, 0x00, 0xAA,  0x00, 0xAA, 0x00,  0x00, 0xAA, 0xAA,
    0xAA, 0x00, 0x00,  0xAA, 0x00, 0xAA,  0xAA, 0x55, 0x00,  0xAA, 0xAA, 0xAA,
    0x55, 0x55, 0x55,  0x55, 0x55, 0xFF,  0x55, 0xFF, 0x55,  0x55, 0xFF, 0xFF,
    0xFF, 0x55, 0x55,  0xFF, 0x55, 0xFF,  0xFF, 0xFF, 0x55,  0xFF, 0xFF, 0xFF,
};

namespace {

struct DisplayMode {
  int16_t type;
  int16_t width, height, colours;
  int16_t paletteType;  // 3 EGA, 4 16-colour VGA and SVGA, 5 256 colours
};

// Each type number appears once, so the row order does not affect findMode. The colour count of a
// row later limits setDisplayPalette and getMaxColour.
constexpr DisplayMode kModes[] = {
    {40, 1024, 768, 256, 5}, {26, 1024, 768, 256, 5}, {28, 1024, 768, 256, 5},
    {29, 1024, 768, 256, 5}, {30, 1024, 768, 256, 5}, {35, 1024, 768, 256, 5},
    {39, 800, 600, 256, 5},  {13, 800, 600, 256, 5},  {27, 800, 600, 256, 5},
    {21, 800, 600, 256, 5},  {25, 800, 600, 256, 5},  {34, 800, 600, 256, 5},
    {37, 640, 480, 256, 5},  {12, 640, 480, 256, 5},  {17, 640, 480, 256, 5},
    {20, 640, 480, 256, 5},  {24, 640, 480, 256, 5},  {33, 640, 480, 256, 5},
    {38, 800, 600, 16, 4},   {10, 800, 600, 16, 4},   {14, 800, 600, 16, 4},
    {18, 800, 600, 16, 4},   {22, 800, 600, 16, 4},   {31, 800, 600, 16, 4},
    {7, 640, 480, 16, 4},    {5, 640, 350, 16, 3},
};

// The result points into the static table and stays valid for the whole run. Null means an
// unsupported type, which each caller reports as kitErrDisplayType.
const DisplayMode* findMode(int16_t type) {
  for (const DisplayMode& m : kModes)
    if (m.type == type) return &m;
  return nullptr;
}

int16_t blitOption = 0;
int16_t chipset = 0;

void resetPalette(int colours) {
  // Clearing first leaves entries 16..255 black in a 16-colour mode, whatever an earlier
  // 256-colour mode had put there.
  std::memset(kitScreen.palette, 0, sizeof kitScreen.palette);
  std::memcpy(kitScreen.palette, kitStandardPalette, sizeof kitStandardPalette);
  // Entries 16..255 start as a grey ramp so that a picture drawn before its palette is set
  // is still visible.
  if (colours > 16)
    for (int i = 16; i < 256; ++i) {
      // The 240 entries span the full range: 16 gives 0, 135 gives 119 * 255 / 239 = 126, and 255
      // gives 255.
      const uint8_t v = static_cast<uint8_t>((i - 16) * 255 / 239);
      kitScreen.palette[i * 3] = kitScreen.palette[i * 3 + 1] = kitScreen.palette[i * 3 + 2] = v;
    }
  // Raised even if the bytes are the same as before, unlike in setDisplayPalette, which compares
  // first.
  kitScreen.paletteChanged = true;
}

// Nulling the pointers makes a second call harmless. The palette is left alone, so
// getDisplayPalette still works after the mode is closed.
void releaseFramebuffer() {
  std::free(kitScreen.pixels);
  std::free(kitScreen.shown);
  kitScreen.pixels = nullptr;
  kitScreen.shown = nullptr;
  kitScreen.width = 0;
  kitScreen.height = 0;
  kitClearDirty();
}

}  // namespace

int16_t queryVesa() { return 0; }

int16_t selectChipset(int16_t chipsetNumber) {
  if (chipsetNumber < 0) return kitErrBadArg;
  chipset = chipsetNumber;
  return 0;
}

int16_t verifyDisplayType(int16_t type) { return findMode(type) ? 0 : kitErrDisplayType; }

int16_t setDisplayType(int16_t type) {
  if (!findMode(type)) return kitErrDisplayType;
  kitState.displayType = type;
  return 0;
}

int16_t getDisplayType() { return kitState.displayType; }

int16_t setGraphicsMode(int16_t mode) {
  if (mode == 0) {
    if (kitState.graphicsMode) {
      releaseFramebuffer();
      kitState.graphicsMode = 0;
      deviceClose();
    }
    return 0;
  }
  if (mode != 1) return kitErrBadArg;
  // The argument and the type are checked before anything is released, so either error leaves an
  // open mode running.
  const DisplayMode* m = findMode(kitState.displayType);
  if (!m) return kitErrDisplayType;

  // Opening again (another type) replaces the framebuffer; a failure leaves text mode.
  const bool wasOpen = kitState.graphicsMode != 0;
  releaseFramebuffer();
  kitState.graphicsMode = 0;
  // One byte per pixel in the 16-colour modes too; 1024x768 takes 786432 bytes for each of the two
  // buffers.
  const size_t size = static_cast<size_t>(m->width) * m->height;
  auto* pixels = static_cast<uint8_t*>(std::calloc(size, 1));
  auto* shown = static_cast<uint8_t*>(std::calloc(size, 1));
  // Freeing a null pointer does nothing, so this one branch covers either allocation failing. The
  // old framebuffer is already gone, so a device left from the earlier mode is closed as well.
  if (!pixels || !shown) {
    std::free(pixels);
    std::free(shown);
    if (wasOpen) deviceClose();
    return kitErrNoMemory;
  }
  // The buffers stay in locals until the device has opened, so kitScreen never points at those of
  // a failed mode.
  if (deviceOpen(m->width, m->height) != 0) {
    std::free(pixels);
    std::free(shown);
    if (wasOpen) deviceClose();
    return kitErrDevice;
  }
  kitScreen.pixels = pixels;
  kitScreen.shown = shown;
  kitScreen.width = m->width;
  kitScreen.height = m->height;
  kitScreen.colours = m->colours;
  resetPalette(m->colours);
  kitClearDirty();
  // The corners are inclusive, and this must come after kitClearDirty so that the full box is what
  // remains.
  kitScreen.dirty = {0, 0, m->width - 1, m->height - 1};  // the whole new frame, as one box

  // A fresh mode starts from the default drawing state with a world that maps one unit to
  // one pixel over the whole screen.
  const int16_t type = kitState.displayType;
  // The assignment resets every field, including the display type, which is why the type is saved
  // first and put back.
  kitState = KitState{};
  kitState.displayType = type;
  kitState.graphicsMode = 1;
  // The view ends on the last pixel while the world ends one past it: a 640-wide mode gets viewX1
  // 639 and worldX1 640.
  kitState.viewX1 = static_cast<int16_t>(m->width - 1);
  kitState.viewY1 = static_cast<int16_t>(m->height - 1);
  kitState.worldX1 = m->width;
  kitState.worldY1 = m->height;
  return 0;
}

int16_t isGraphicsMode() { return kitState.graphicsMode ? 1 : 0; }

int16_t showSystemMessage(const char* text) {
  deviceShowMessage(text);
  return 0;
}

int16_t setBlitOption(int16_t option) {
  blitOption = option;
  return 0;
}

int16_t getActivePage() { return 0; }

int16_t getPaletteType(int16_t type) {
  const DisplayMode* m = findMode(type);
  return m ? m->paletteType : kitErrDisplayType;
}

int16_t setDisplayPalette(const uint8_t* rgb, int16_t first, int16_t count) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (!rgb || first < 0 || count < 0) return kitErrBadArg;
  if (first >= kitScreen.colours) return 0;
  // Trimmed to the mode's colours, not to 256: in a 16-colour mode, first 10 with count 20 writes
  // 6 entries.
  if (count > kitScreen.colours - first) count = static_cast<int16_t>(kitScreen.colours - first);
  uint8_t* dst = kitScreen.palette + first * 3;
  const size_t bytes = static_cast<size_t>(count) * 3;
  // An identical palette does not raise paletteChanged, so setting the same colours repeatedly
  // causes no palette update.
  if (std::memcmp(dst, rgb, bytes) != 0) {
    std::memcpy(dst, rgb, bytes);
    kitScreen.paletteChanged = true;
  }
  return 0;
}

int16_t getDisplayPalette(uint8_t* rgb) {
  if (!rgb) return kitErrBadArg;
  // The whole palette is copied in any mode, so the caller needs room for all 256 RGB entries even
  // with 16 colours.
  std::memcpy(rgb, kitScreen.palette, sizeof kitScreen.palette);
  return 0;
}

int16_t clearDisplay(int16_t colour, int16_t page) {
  if (!kitState.graphicsMode) return kitErrNoGraphics;
  if (page != 0 || colour < 0 || colour > 255) return kitErrBadArg;
  for (int y = 0; y < kitScreen.height; ++y)
    rasterSpan(0, kitScreen.width - 1, y, static_cast<uint8_t>(colour), kitReplace);
  return 0;
}

// In graphics mode the open framebuffer answers; before it, the chosen display type.
int16_t getMaxX() {
  // With a 640-wide mode open, this stays 639 even after setDisplayType has chosen an 800-wide
  // type.
  if (kitState.graphicsMode) return static_cast<int16_t>(kitScreen.width - 1);
  const DisplayMode* m = findMode(kitState.displayType);
  return m ? static_cast<int16_t>(m->width - 1) : kitErrDisplayType;
}

int16_t getMaxY() {
  if (kitState.graphicsMode) return static_cast<int16_t>(kitScreen.height - 1);
  const DisplayMode* m = findMode(kitState.displayType);
  return m ? static_cast<int16_t>(m->height - 1) : kitErrDisplayType;
}

int16_t getMaxColour() {
  if (kitState.graphicsMode) return static_cast<int16_t>(kitScreen.colours - 1);
  const DisplayMode* m = findMode(kitState.displayType);
  return m ? static_cast<int16_t>(m->colours - 1) : kitErrDisplayType;
}

int16_t setAspect(int16_t percent) {
  if (percent < 10 || percent > 1000) return kitErrBadArg;
  // Opening a mode resets kitState, so an aspect set before setGraphicsMode(1) is lost.
  kitState.aspect = percent;
  return 0;
}
