// SPDX-License-Identifier: GPL-3.0-or-later
// Presenting and waiting: the one place where the framebuffer goes to the device and where
// the device gets the chance to deliver events.
#include <cstring>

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
  // Presented first, so that only pixels that really look different count as drawing: a
  // program that redraws its panel as it was each pass is still at rest.
  kitPresent();
  uint32_t left = 0;
  if (kitWakeTimeLeft(&left)) return left;
  if (restPolls >= kitRestPolls && !clockRead && !drawn && !isCloseRequested())
    return kitWaitForever;
  uint32_t steps = quietPolls / 16;
  uint32_t wait = kitIdlePollMs << (steps < 4 ? steps : 4);
  return wait < kitIdleMaxMs ? wait : kitIdleMaxMs;
}

namespace {

inline bool sameWord(const uint8_t* a, const uint8_t* b) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return x == y;
}

// Shrinks r (inside the frame) to the pixels that differ from the frame as last presented,
// and records those as presented. False when none differs.
bool trimToChanges(KitRect& r) {
  const size_t w = static_cast<size_t>(kitScreen.width);
  int x0 = r.x1 + 1, x1 = -1, y0 = -1, y1 = -1;
  for (int y = r.y0; y <= r.y1; ++y) {
    const uint8_t* now = kitScreen.pixels + y * w;
    uint8_t* was = kitScreen.shown + y * w;
    int a = r.x0, b = r.x1;
    while (a + 7 <= b && sameWord(now + a, was + a)) a += 8;
    while (a <= b && now[a] == was[a]) ++a;
    if (a > b) continue;
    while (b - 7 >= a && sameWord(now + b - 7, was + b - 7)) b -= 8;
    while (now[b] == was[b]) --b;
    std::memcpy(was + a, now + a, static_cast<size_t>(b - a + 1));
    if (a < x0) x0 = a;
    if (b > x1) x1 = b;
    if (y0 < 0) y0 = y;
    y1 = y;
  }
  if (y0 < 0) return false;
  r = KitRect{x0, y0, x1, y1};
  return true;
}

inline KitRect clipToFrame(const KitRect& r) {
  return KitRect{r.x0 < 0 ? 0 : r.x0, r.y0 < 0 ? 0 : r.y0,
                 r.x1 >= kitScreen.width ? kitScreen.width - 1 : r.x1,
                 r.y1 >= kitScreen.height ? kitScreen.height - 1 : r.y1};
}

}  // namespace

void kitPresent() {
  KitRect& dirty = kitScreen.dirty;
  bool changed = dirty.x1 >= dirty.x0 && dirty.y1 >= dirty.y0;
  if (kitScreen.pixels == nullptr || (!changed && !kitScreen.paletteChanged)) return;
  const KitRect* marked = kitScreen.partCount > 0 ? kitScreen.parts : &dirty;
  int count = kitScreen.partCount > 0 ? kitScreen.partCount : (changed ? 1 : 0);
  KitRect parts[KitScreen::maxParts];
  int sent = 0;
  if (kitScreen.shown == nullptr) {
    for (int i = 0; i < count; ++i) parts[sent++] = marked[i];
  } else if (kitScreen.paletteChanged) {
    // Every pixel may look different: all of it goes, and all of it is what was shown.
    std::memcpy(kitScreen.shown, kitScreen.pixels,
                static_cast<size_t>(kitScreen.width) * kitScreen.height);
    for (int i = 0; i < count; ++i) parts[sent++] = marked[i];
  } else {
    for (int i = 0; i < count; ++i) {
      KitRect r = clipToFrame(marked[i]);
      if (r.x1 >= r.x0 && r.y1 >= r.y0 && trimToChanges(r)) parts[sent++] = r;
    }
  }
  bool palette = kitScreen.paletteChanged;
  kitClearDirty();
  kitScreen.paletteChanged = false;
  if (sent == 0 && !palette) return;  // drawn over with what was there: nothing to show
  devicePresent(kitScreen.pixels, kitScreen.width, kitScreen.height, kitScreen.palette, parts,
                sent, palette);
  drawn = true;
}

void kitPoll(uint32_t timeoutMs) {
  kitPresent();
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

int16_t presentFrame() {
  kitPresent();
  return 0;
}
