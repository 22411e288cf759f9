// Presenting and waiting: the one place where the framebuffer goes to the device and where
// the device gets the chance to deliver events.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

int kitInputQuery = 0;

void kitPoll(uint32_t timeoutMs) {
  KitRect& dirty = kitScreen.dirty;
  bool changed = dirty.x1 >= dirty.x0 && dirty.y1 >= dirty.y0;
  if (kitScreen.pixels != nullptr && (changed || kitScreen.paletteChanged)) {
    devicePresent(kitScreen.pixels, kitScreen.width, kitScreen.height, kitScreen.palette, dirty,
                  kitScreen.paletteChanged);
    dirty = KitRect{0, 0, -1, -1};
    kitScreen.paletteChanged = false;
  }
  devicePump(timeoutMs);
}
