// SPDX-License-Identifier: GPL-3.0-or-later
// Shared state of the kit's own modules, and the entry points through which a device feeds
// events in. Not for the application: it includes kit.h only.
#pragma once

#include <cstdint>

#include "kit/kit.h"
#include "kit/layout.h"  // code page 437 for the text a device receives

struct KitRect {
  int x0, y0, x1, y1;  // inclusive; empty when x1 < x0
};

// The framebuffer of the current mode: one byte per pixel, row after row.
struct KitScreen {
  int width = 0;
  int height = 0;
  int colours = 16;             // 16 or 256
  uint8_t* pixels = nullptr;
  // The frame as last presented, same size: a present sends only what differs from it, so a
  // panel cleared and drawn again as it was presents nothing. Null: everything marked is sent.
  uint8_t* shown = nullptr;
  uint8_t palette[768] = {};
  bool paletteChanged = false;  // since the last present
  KitRect dirty{0, 0, -1, -1};  // pixels changed since the last present: their bounding box
  // ... and the same pixels as a few separate boxes, so that one echoed character and a small
  // change elsewhere go to the window as two small boxes, not as the box around both. Empty
  // (0) while only `dirty` was set directly: then the bounding box is presented.
  static constexpr int maxParts = 6;
  KitRect parts[maxParts] = {};
  int partCount = 0;
};
extern KitScreen kitScreen;

// Drawing state shared by the shape, text and image modules.
struct KitState {
  int16_t displayType = 37;
  int16_t graphicsMode = 0;
  int16_t aspect = 100;
  int16_t colour = 15;
  int16_t backColour = 0;
  int16_t writeMode = kitReplace;
  int16_t fillPattern = 0, fillColour = 15, fillTransparent = 0;
  int16_t penX = 0, penY = 0;
  int16_t viewX0 = 0, viewY0 = 0, viewX1 = 639, viewY1 = 479;
  int16_t worldX0 = 0, worldY0 = 0, worldX1 = 640, worldY1 = 480;
  int16_t worldMode = 0, worldInvertY = 0;
  int16_t romSize = kitRom8x16, romTransparent = 1;
  int16_t justifyH = 1, justifyV = 1;
};
extern KitState kitState;

// ---- raster writes (display pixels, clipped to the framebuffer) ---------------------------
// Each write honours `mode` (kitReplace or kitXor) and marks the dirty rectangle only where a
// pixel really changes, so redrawing identical pixels presents nothing.
void rasterPixel(int x, int y, uint8_t colour, int16_t mode);
void rasterSpan(int x0, int x1, int y, uint8_t colour, int16_t mode);
uint8_t rasterGet(int x, int y);   // 0 outside the framebuffer
// `count` pixels of a one-bit row (most significant bit leftmost), from bit `firstBit` on, at
// (x.., y): set bits in `ink`, clear bits in `paper` when opaque and left alone otherwise. The
// glyph path of both kinds of text. With `changed`, the pixels that changed widen that box
// (empty when x1 < x0) instead of the dirty boxes, so a caller drawing a whole glyph marks
// it once with rasterMarkDirty.
void rasterBits(int x, int y, const uint8_t* bits, int firstBit, int count, uint8_t ink,
                uint8_t paper, bool opaque, int16_t mode, KitRect* changed = nullptr);
void rasterMarkDirty(int x0, int y0, int x1, int y1);
// `count` pixels of an 8-bit row at (x.., y), leaving out those of colour `key`; the pixels
// that changed widen `changed` (the caller marks it once with rasterMarkDirty).
void rasterKeyedRow(int x, int y, const uint8_t* pixels, int count, uint8_t key, int16_t mode,
                    KitRect* changed);

void kitClearDirty();  // nothing left to present

// ---- presenting and waiting ---------------------------------------------------------------
// Presents the frame when pixels or the palette changed, then lets the device deliver events,
// waiting up to timeoutMs when none is pending (an arriving event ends the wait at once).
// kitWaitForever waits for the next event however long it takes.
void kitPoll(uint32_t timeoutMs);
void kitPresent();  // the presenting half alone
constexpr uint32_t kitWaitForever = 0xFFFFFFFFu;
constexpr uint32_t kitIdlePollMs = 8;   // the wait of a poll with nothing pending, at first
constexpr uint32_t kitIdleMaxMs = 100;  // ... and once the program has been idle a while
// Waiting polls in a row with no event, no drawing and no clock reading after which a program
// is taken to be at rest: enough for every query of a polled loop to see the last event.
constexpr uint32_t kitRestPolls = 16;
// How long a poll with nothing pending may wait now (it presents what is pending first):
// - until the wake time the program set (setWakeTime), when it set one;
// - kitWaitForever once the program is at rest: for kitRestPolls waiting polls it has neither
//   changed what is shown (drawing the same pixels again does not count), nor read the clock,
//   nor been sent input, and no close is pending; nothing it does can change until an event
//   comes, so it need not wake;
// - otherwise kitIdlePollMs while input comes, doubling while it does not, up to kitIdleMaxMs
//   (a program that reads the clock may be animating or showing the time).
// An arriving event still ends any wait at once, so none of this adds latency.
uint32_t kitIdleWaitMs();
void kitNoteEvent();      // the device delivered input: waits become short again
void kitNoteClockRead();  // the program read the clock: it may be waiting for a time
// True while a wake time set with setWakeTime is ahead; *leftMs is the time until it.
bool kitWakeTimeLeft(uint32_t* leftMs);
// Non-zero while an input query (keys, buttons, pointer position) polls: the headless device
// takes its snapshots then, not while the program animates inside a delay.
extern int kitInputQuery;

// ---- events from the device ---------------------------------------------------------------
// A physical key press: its PC set-1 make code (for the 0xE0-prefixed keys the code after the
// prefix, e.g. 0x48 for Up, which is also their BIOS scan code), the modifiers held, and the
// character the user's layout produced for it (0 when none).
// With a typing layout set (setTypingLayout), a typing key's character comes from it and the
// device's is ignored; kitModAltGr picks the AltGr layer.
void kitPostKey(uint8_t pcScan, uint16_t mods, uint8_t layoutChar);
// Whether the kit types by its own layout: a device then posts a typing key at its press,
// with the Shift and AltGr held, without waiting for the window system's text.
bool kitTypingLayoutActive();
void kitPostKeystroke(uint16_t code);          // an already-mapped BIOS keystroke
void kitPostMouseMotion(int x, int y);         // framebuffer pixels, unclamped
void kitPostMouseButton(int button, int down);  // button 0 left, 1 right
void kitPostMouseWheel(int steps);             // positive: turned towards the user
void kitPostClose();
// The window or the connection to the window system went away: a close request that the
// program reports as a failure once it has saved.
void kitPostDisplayLost();
int kitPendingKeys();                          // keystrokes waiting in the queue
// The exercise being typed (setTypingExercise): whether one runs and the key that pauses it.
struct KitTyping {
  bool running = false;
  uint16_t pauseKey = 0;
};
KitTyping kitTyping();
// The US-layout key that types ch: its PC scan code and whether Shift is held. False when
// no single key types it (scripts describe keys by the character they give).
bool kitUsLayoutKey(uint8_t ch, uint8_t* pcScan, bool* shift);
// Shape, visibility (nesting resolved) and bounded position of the pointer, for the device.
struct KitPointer {
  int shape = 0;       // 0 arrow, 8 hourglass
  bool visible = false;
  int x = 0, y = 0;
};
KitPointer kitPointer();
