// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke queue between the device and the program, like the BIOS type-ahead buffer:
// the device posts, the program's polled loops read.
#include <cstdio>

#include "kit/device/device.h"
#include "kit/kit_internal.h"
#include "kit/layout.h"

namespace {

constexpr int queueSize = 32;
struct KeyQueue {
  uint16_t codes[queueSize] = {};
  int head = 0;   // next to read
  int count = 0;
  bool closeRequested = false;
  bool displayLost = false;
};
KeyQueue keys;

// A poll for a query: wait a little when nothing is there yet, so polled loops sleep.
void pollForKey() {
  ++kitInputQuery;
  kitPoll(keys.count > 0 ? 0 : kitIdleWaitMs());
  --kitInputQuery;
}

}  // namespace

void kitPostKeystroke(uint16_t code) {
  kitNoteEvent();
  if (code == 0) return;
  // A full buffer drops the key, as the BIOS did; nothing already typed is lost.
  if (keys.count == queueSize) return;
  keys.codes[(keys.head + keys.count) % queueSize] = code;
  ++keys.count;
}

namespace {
const KeyLayout* typingLayout = nullptr;
uint16_t pendingDead = 0;  // a dead key of the typing layout, waiting for the next press
}  // namespace

void setTypingLayout(const KeyLayout* layout) {
  typingLayout = layout;
  pendingDead = 0;
}

bool kitTypingLayoutActive() { return typingLayout != nullptr; }

uint32_t getSystemKeyChar(uint8_t pcScan) { return deviceKeyChar(pcScan); }

void kitPostKey(uint8_t pcScan, uint16_t mods, uint8_t layoutChar) {
  const bool combination = (mods & (kitModCtrl | kitModAlt)) != 0;
  if (typingLayout != nullptr && !combination &&
      (pcScan == scanSpaceBar || layoutKey(*typingLayout, pcScan) != nullptr)) {
    const uint8_t layer = static_cast<uint8_t>(((mods & kitModShift) ? layerShift : 0) +
                                               ((mods & kitModAltGr) ? layerAltGr : 0));
    uint8_t out[2];
    const int n = layoutType(*typingLayout, pcScan, layer, &pendingDead, out);
    for (int i = 0; i < n; ++i) kitPostKeystroke(static_cast<uint16_t>(pcScan << 8 | out[i]));
    if (n == 0) kitNoteEvent();
    return;
  }
  kitPostKeystroke(biosKeystroke(pcScan, static_cast<uint16_t>(mods & ~kitModAltGr), layoutChar));
}

void kitPostClose() {
  kitNoteEvent();
  keys.closeRequested = true;
}

void kitPostDisplayLost() {
  keys.displayLost = true;
  kitPostClose();
}

int kitPendingKeys() { return keys.count; }

uint16_t peekKey() { return keys.count > 0 ? keys.codes[keys.head] : 0; }

int16_t isKeyWaiting() {
  pollForKey();
  return keys.count > 0 ? 1 : 0;
}

// With a close pending nobody is left to type: the wait ends with 0 (keys already typed are
// still read first).
uint16_t readKey() {
  // A key already queued is taken at once: asking the window system for more first would
  // only delay what the program does with it (its echo).
  if (keys.count > 0) kitPresent();
  while (keys.count == 0) {
    pollForKey();
    if (keys.count > 0) break;
    if (keys.closeRequested) return 0;
  }
  uint16_t code = keys.codes[keys.head];
  keys.head = (keys.head + 1) % queueSize;
  --keys.count;
  return code;
}

uint16_t readKeyEcho() {
  uint16_t code = readKey();
  uint8_t ch = static_cast<uint8_t>(code & 0xFF);
  if (kitState.graphicsMode != 1 && ch != 0) {
    std::putchar(ch);
    std::fflush(stdout);
  }
  return code;
}

int16_t isCloseRequested() { return keys.closeRequested ? 1 : 0; }

int16_t isDisplayLost() { return keys.displayLost ? 1 : 0; }

namespace {
KitTyping typing;
}

uint16_t setTypingExercise(int16_t running, uint16_t pauseKey) {
  const uint16_t before = typing.pauseKey;
  typing.running = running != 0;
  typing.pauseKey = running != 0 ? pauseKey : 0;
  return before;
}

KitTyping kitTyping() { return typing; }
