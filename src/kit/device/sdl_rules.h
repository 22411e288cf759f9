// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL device's pure rules, built and tested without a window: the PC scan code of each
// physical key, the pairing of a key-down with the text event that follows it (one press is
// one keystroke with the physical key's scan code and the layout's character), the letterbox
// that keeps the frame 4:3 in any window, and how long a wait may sleep.
#pragma once

#ifdef __EMSCRIPTEN__
#include <SDL/SDL_keyboard.h>  // the names alone, from the compiler's own headers: the browser
                               // device reads its keys through this table too
#else
#include <SDL2/SDL_keyboard.h>
#endif

#include <cstdint>

struct KitRect;

namespace sdlrules {

constexpr uint32_t textWaitMs = 50;  // an input method may answer a little later

// Keys of the typing block: the layout decides their character.
bool isTypingKey(SDL_Scancode sc);

// PC set-1 make code of a physical key (the byte after 0xE0 for the grey keys); 0 for keys
// that give no keystroke of their own (modifiers, locks).
uint8_t pcScanCode(SDL_Scancode sc);

// One keystroke for the kit: kitPostKey(scan, mods, ch).
struct KeyOut {
  uint8_t scan;
  uint16_t mods;
  uint8_t ch;
};

// A key-down waits here for the text event that follows it.
struct KeyPairing {
  bool pending = false;
  SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
  uint8_t scan = 0;
  uint16_t mods = 0;     // kit modifiers at the press
  bool rightAlt = false;
  SDL_Keycode key = 0;   // the layout's unshifted key, to tell AltGr from a plain Alt
  uint32_t since = 0;
  bool swallowText = false;  // a combination was posted; its stray text is not a keystroke
};

// A key-down; returns the keystrokes to post now (at most 2).
int pairKeyDown(KeyPairing& k, SDL_Scancode sc, uint16_t sdlMods, SDL_Keycode key, uint32_t now,
                KeyOut* out);
// A text event (UTF-8); returns the keystrokes to post (at most max).
int pairText(KeyPairing& k, const char* utf8, KeyOut* out, int max);
// Called after each pump: a press whose text is overdue is resolved without it.
int pairExpire(KeyPairing& k, uint32_t now, KeyOut* out);

// The centred 4:3 box the frame fills in a window of the given size.
struct Box {
  int x, y, w, h;
};
Box fitBox(int winW, int winH);
// The frame in that box with even strokes (the page's rule): on each axis the largest whole
// factor of the mode's pixels, when both fill at least 85 % of the box (the frame then shows at
// that size, centred in the box); else the whole box, filled smoothly from a copy of the frame
// at whole factors one up (copyX, copyY; 0 when sharp), so every stroke is as wide as the next.
struct Scaled {
  Box box;
  int copyX, copyY;
};
Scaled sharpScale(Box box, int modeW, int modeH);
// Framebuffer column (or row) of `src` shown at box column d of `dst`: nearest, sampled at
// the centre of the window pixel. Unclamped outside the box.
int sourceOf(int d, int dst, int src);
// First box column that shows framebuffer column s (s = src gives dst).
int firstShowing(int s, int dst, int src);
// The box column to put the pointer on for framebuffer column s: the middle of its run.
int columnFor(int s, int dst, int src);

// How long a wait may last and how it waits. A wait is cut short while something is due (a
// key's text, the closing of an idle audio device: audioDueMs, 0 when none; a new window's
// first exposure), and is bounded by the longest idle wait without an X connection. A long
// wait (without limit, or past the longest idle wait) sleeps on the server socket and the
// signal pipe: SDL's own wait cannot see the pipe, so a signal there would wait for the next
// event, however far off.
struct WaitLimit {
  uint32_t ms;    // kitWaitForever: without limit
  bool onSocket;  // poll() on the socket and the pipe, not SDL's wait
};
WaitLimit limitWait(uint32_t timeoutMs, bool keyPending, uint32_t audioDueMs, bool haveX,
                    bool awaitingExpose, uint32_t exposeMs, uint32_t idleMaxMs);

// Whether SDL's chosen video driver (null when none) shows a window the learner can see:
// the drivers that draw nowhere ("offscreen", "dummy") and the one that reads keys from
// the console only ("evdev") count only when SDL_VIDEODRIVER (`asked`) names them.
bool realVideoDriver(const char* driver, const char* asked);

// The changed boxes of a present clipped to the frame, empty ones dropped, at most `max` of
// them (beyond that the last box takes in the rest); how many. The browser device uses it too.
constexpr int maxPresentBoxes = 8;
int clipBoxes(const KitRect* dirty, int count, int width, int height, KitRect* parts, int max);

}  // namespace sdlrules
