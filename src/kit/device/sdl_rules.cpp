// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL device's pure rules: no window, no event queue, only SDL's key and modifier names.
#include "kit/device/sdl_rules.h"

#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <cstring>

namespace sdlrules {

namespace {

// Whether the press will be followed by a text event: typing keys and the keypad's
// characters, unless Ctrl or the left Alt makes it a combination.
bool expectsText(SDL_Scancode sc, uint16_t sdlMods) {
  if (sdlMods & (KMOD_CTRL | KMOD_LALT)) return false;
  if (isTypingKey(sc)) return true;
  if (sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PLUS) return true;
  return sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD && (sdlMods & KMOD_NUM);
}

uint16_t kitMods(uint16_t sdlMods) {
  uint16_t m = 0;
  if (sdlMods & KMOD_SHIFT) m |= kitModShift;
  if (sdlMods & KMOD_CTRL) m |= kitModCtrl;
  if (sdlMods & KMOD_ALT) m |= kitModAlt;
  return m;
}

// A pending press that got no text: a dead key gives nothing; a right Alt on a layout
// without AltGr, or a keypad key with Num Lock off, is a key of its own.
int resolvePending(KeyPairing& k, KeyOut* out) {
  if (!k.pending) return 0;
  k.pending = false;
  if (isTypingKey(k.sc) && !k.rightAlt) return 0;
  out[0] = {k.scan, k.mods, 0};
  return 1;
}

int floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return static_cast<int>((a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q);
}

}  // namespace

bool isTypingKey(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) ||
         (sc >= SDL_SCANCODE_SPACE && sc <= SDL_SCANCODE_SLASH) ||
         sc == SDL_SCANCODE_NONUSBACKSLASH;
}

// PC set-1 make code of a physical key (the byte after 0xE0 for the grey keys); 0 for keys
// that give no keystroke of their own (modifiers, locks).
uint8_t pcScanCode(SDL_Scancode sc) {
  static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // Space, then - = [ ] \ (non-US #) ; ' ` , . / in SDL's order.
  static constexpr uint8_t symbols[13] = {0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B,
                                          0x27, 0x28, 0x29, 0x33, 0x34, 0x35};
  // Keypad 1..9, 0, period.
  static constexpr uint8_t keypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                                         0x47, 0x48, 0x49, 0x52, 0x53};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return letters[sc - SDL_SCANCODE_A];
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_SPACE && sc <= SDL_SCANCODE_SLASH)
    return symbols[sc - SDL_SCANCODE_SPACE];
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD)
    return keypad[sc - SDL_SCANCODE_KP_1];
  switch (sc) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    default: return 0;
  }
}

// A key-down; returns the keystrokes to post now (at most 2).
int pairKeyDown(KeyPairing& k, SDL_Scancode sc, uint16_t sdlMods, SDL_Keycode key,
                       uint32_t now, KeyOut* out) {
  uint8_t scan = pcScanCode(sc);
  if (scan == 0) return 0;  // a modifier going down leaves a waiting press alone
  int n = resolvePending(k, out);
  k.swallowText = false;
  uint16_t mods = kitMods(sdlMods);
  const bool altGr = (sdlMods & (KMOD_RALT | KMOD_MODE)) != 0;
  if (kitTypingLayoutActive() && isTypingKey(sc) && !(sdlMods & (KMOD_CTRL | KMOD_LALT))) {
    // The kit types by its own layout: the physical key, Shift and AltGr are all it needs.
    out[n++] = {scan, static_cast<uint16_t>((mods & kitModShift) | (altGr ? kitModAltGr : 0)),
                0};
    k.swallowText = true;
    return n;
  }
  if (expectsText(sc, sdlMods)) {
    k.pending = true;
    k.sc = sc, k.scan = scan, k.mods = mods, k.key = key, k.since = now;
    k.rightAlt = (sdlMods & KMOD_RALT) != 0;
    return n;
  }
  out[n++] = {scan, mods, 0};
  // Alt+letter still sends its letter as text on some systems.
  k.swallowText =
      isTypingKey(sc) || (sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD);
  return n;
}

// A text event (UTF-8); returns the keystrokes to post (at most max).
int pairText(KeyPairing& k, const char* utf8, KeyOut* out, int max) {
  if (k.swallowText) {
    k.swallowText = false;
    return 0;
  }
  int n = 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
  const size_t size = std::strlen(utf8);
  for (size_t at = 0; at < size && n < max;) {
    // The program's character set is code page 437: what it holds is that character.
    const uint8_t ch = cp437FromUnicode(nextUtf8(bytes, size, at));
    if (ch == 0) {  // a character it lacks (the euro sign) types nothing
      k.pending = false;
      continue;
    }
    if (k.pending) {
      k.pending = false;
      uint8_t lower = (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
      if (k.rightAlt && k.key == lower)
        out[n++] = {k.scan, k.mods, 0};  // right Alt as plain Alt: a combination
      else
        out[n++] = {k.scan, static_cast<uint16_t>(k.mods & kitModShift), ch};
    } else {
      // Text without a press of its own (an input method): the US key that types it.
      uint8_t scan = 0;
      bool shift = false;
      if (!kitUsLayoutKey(ch, &scan, &shift)) scan = 0;
      out[n++] = {scan, 0, ch};
    }
  }
  return n;
}

// Called after each pump: a press whose text is overdue is resolved without it.
int pairExpire(KeyPairing& k, uint32_t now, KeyOut* out) {
  if (!k.pending || now - k.since < textWaitMs) return 0;
  return resolvePending(k, out);
}

Box fitBox(int winW, int winH) {
  Box b{0, 0, winW, winW * 3 / 4};
  if (b.h > winH) b.h = winH, b.w = winH * 4 / 3;
  if (b.w < 1) b.w = 1;
  if (b.h < 1) b.h = 1;
  b.x = (winW - b.w) / 2;
  b.y = (winH - b.h) / 2;
  return b;
}

Scaled sharpScale(Box box, int modeW, int modeH) {
  if (modeW <= 0 || modeH <= 0) return Scaled{box, 0, 0};
  const int kx = box.w / modeW, ky = box.h / modeH;
  const int w = kx * modeW, h = ky * modeH;
  if (kx >= 1 && ky >= 1 && w * 20 >= box.w * 17 && h * 20 >= box.h * 17)
    return Scaled{Box{box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h}, 0, 0};
  return Scaled{box, kx + 1, ky + 1};
}

// Framebuffer column (or row) of `src` shown at box column d of `dst`: nearest, sampled at
// the centre of the window pixel. Unclamped outside the box.
int sourceOf(int d, int dst, int src) {
  return floorDiv((2 * static_cast<int64_t>(d) + 1) * src, 2 * static_cast<int64_t>(dst));
}

// First box column that shows framebuffer column s (s = src gives dst).
int firstShowing(int s, int dst, int src) {
  int64_t num = 2 * static_cast<int64_t>(s) * dst - src, den = 2 * static_cast<int64_t>(src);
  int d = num <= 0 ? 0 : static_cast<int>((num + den - 1) / den);
  return d > dst ? dst : d;
}

// The box column to put the pointer on for framebuffer column s: the middle of its run.
int columnFor(int s, int dst, int src) {
  if (s < 0) s = 0;
  if (s > src - 1) s = src - 1;
  int a = firstShowing(s, dst, src), b = firstShowing(s + 1, dst, src);
  return b > a ? (a + b - 1) / 2 : a;
}

WaitLimit limitWait(uint32_t timeoutMs, bool keyPending, uint32_t audioDueMs, bool haveX,
                           bool awaitingExpose, uint32_t exposeMs, uint32_t idleMaxMs) {
  auto cap = [&](uint32_t ms) {
    if (timeoutMs > ms) timeoutMs = ms;
  };
  if (keyPending) cap(textWaitMs);
  if (audioDueMs != 0) cap(audioDueMs);
  if (!haveX) cap(idleMaxMs);
  if (awaitingExpose) cap(exposeMs);
  return WaitLimit{timeoutMs, haveX && timeoutMs > idleMaxMs};
}

bool realVideoDriver(const char* driver, const char* asked) {
  if (driver == nullptr) return false;
  for (const char* unseen : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(driver, unseen) == 0)
      return asked != nullptr && std::strstr(asked, unseen) != nullptr;
  }
  return true;
}

int clipBoxes(const KitRect* dirty, int count, int width, int height, KitRect* parts, int max) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const KitRect& d = dirty[i];
    KitRect r{d.x0 < 0 ? 0 : d.x0, d.y0 < 0 ? 0 : d.y0, d.x1 >= width ? width - 1 : d.x1,
              d.y1 >= height ? height - 1 : d.y1};
    if (r.x1 < r.x0 || r.y1 < r.y0) continue;
    if (n == max) {  // more than the kit keeps: the last box takes the rest
      KitRect& l = parts[n - 1];
      l = KitRect{l.x0 < r.x0 ? l.x0 : r.x0, l.y0 < r.y0 ? l.y0 : r.y0,
                  l.x1 > r.x1 ? l.x1 : r.x1, l.y1 > r.y1 ? l.y1 : r.y1};
    } else {
      parts[n++] = r;
    }
  }
  return n;
}

}  // namespace sdlrules
