// Presenting and waiting: the one place where the framebuffer goes to the device and where
// the device gets the chance to deliver events.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

int kitInputQuery = 0;

namespace {
uint32_t eventSerial = 0;  // grows with every event the device delivers
uint32_t seenSerial = 0;   // eventSerial at the end of the last waiting poll
uint32_t quietPolls = 0;   // waiting polls in a row that brought nothing
}  // namespace

void kitNoteEvent() { ++eventSerial; }

uint32_t kitIdleWaitMs() {
  uint32_t steps = quietPolls / 16;
  uint32_t wait = kitIdlePollMs << (steps < 4 ? steps : 4);
  return wait < kitIdleMaxMs ? wait : kitIdleMaxMs;
}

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
  if (timeoutMs == 0) return;
  if (eventSerial != seenSerial)
    quietPolls = 0;
  else if (quietPolls < 1000)
    ++quietPolls;
  seenSerial = eventSerial;
}
