// Presenting and waiting: the one place where the framebuffer goes to the device and where
// the device gets the chance to deliver events.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

int kitInputQuery = 0;

namespace {
uint32_t eventSerial = 0;  // grows with every event the device delivers
uint32_t seenSerial = 0;   // eventSerial at the end of the last waiting poll
uint32_t quietPolls = 0;   // waiting polls in a row that brought nothing
uint32_t restPolls = 0;    // ... in which the program also neither drew nor read the clock
bool clockRead = false;    // since the last waiting poll
bool drawn = false;        // since the last waiting poll (pixels or palette really changed)
}  // namespace

void kitNoteEvent() { ++eventSerial; }
void kitNoteClockRead() { clockRead = true; }

void kitClearDirty() {
  kitScreen.dirty = KitRect{0, 0, -1, -1};
  kitScreen.partCount = 0;
}

uint32_t kitIdleWaitMs() {
  uint32_t left = 0;
  if (kitWakeTimeLeft(&left)) return left;
  bool pending = kitScreen.dirty.x1 >= kitScreen.dirty.x0 || kitScreen.paletteChanged;
  if (restPolls >= kitRestPolls && !clockRead && !drawn && !pending && !isCloseRequested())
    return kitWaitForever;
  uint32_t steps = quietPolls / 16;
  uint32_t wait = kitIdlePollMs << (steps < 4 ? steps : 4);
  return wait < kitIdleMaxMs ? wait : kitIdleMaxMs;
}

void kitPoll(uint32_t timeoutMs) {
  KitRect& dirty = kitScreen.dirty;
  bool changed = dirty.x1 >= dirty.x0 && dirty.y1 >= dirty.y0;
  if (kitScreen.pixels != nullptr && (changed || kitScreen.paletteChanged)) {
    const KitRect* parts = kitScreen.partCount > 0 ? kitScreen.parts : &dirty;
    int count = kitScreen.partCount > 0 ? kitScreen.partCount : (changed ? 1 : 0);
    devicePresent(kitScreen.pixels, kitScreen.width, kitScreen.height, kitScreen.palette, parts,
                  count, kitScreen.paletteChanged);
    kitClearDirty();
    kitScreen.paletteChanged = false;
    drawn = true;
  }
  devicePump(timeoutMs);
  if (timeoutMs == 0) return;
  bool quiet = eventSerial == seenSerial;
  if (!quiet)
    quietPolls = 0;
  else if (quietPolls < 1000)
    ++quietPolls;
  if (!quiet || drawn || clockRead)
    restPolls = 0;
  else if (restPolls < 1000)
    ++restPolls;
  seenSerial = eventSerial;
  drawn = clockRead = false;
}
