// SPDX-License-Identifier: GPL-3.0-or-later
// The browser device's key rules. KeyboardEvent.code names the physical key by the USB HID
// usage that SDL's scan codes number, so a press goes through the window device's table
// (sdl_rules.h) to the same PC scan code; KeyboardEvent.key carries the layout's character in
// the press itself, where SDL sends it as a text event after it. Compiled on their own for
// tests.
#pragma once

#include <cstring>

#include "kit/device/sdl_rules.h"
#include "kit/kit.h"

namespace webkeys {

// The scan code of a KeyboardEvent.code ("KeyA", "Digit1", "ArrowUp", ...); unknown for the
// keys that give no keystroke (modifiers, locks) and for an empty code (a virtual keyboard).
inline SDL_Scancode scancodeOf(const char* code) {
  struct Named {
    const char* code;
    SDL_Scancode sc;
  };
  static constexpr Named named[] = {
      {"Space", SDL_SCANCODE_SPACE},         {"Minus", SDL_SCANCODE_MINUS},
      {"Equal", SDL_SCANCODE_EQUALS},        {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
      {"BracketRight", SDL_SCANCODE_RIGHTBRACKET}, {"Backslash", SDL_SCANCODE_BACKSLASH},
      {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH}, {"Semicolon", SDL_SCANCODE_SEMICOLON},
      {"Quote", SDL_SCANCODE_APOSTROPHE},    {"Backquote", SDL_SCANCODE_GRAVE},
      {"Comma", SDL_SCANCODE_COMMA},         {"Period", SDL_SCANCODE_PERIOD},
      {"Slash", SDL_SCANCODE_SLASH},         {"Enter", SDL_SCANCODE_RETURN},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER}, {"Escape", SDL_SCANCODE_ESCAPE},
      {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Tab", SDL_SCANCODE_TAB},
      {"Insert", SDL_SCANCODE_INSERT},       {"Delete", SDL_SCANCODE_DELETE},
      {"Home", SDL_SCANCODE_HOME},           {"End", SDL_SCANCODE_END},
      {"PageUp", SDL_SCANCODE_PAGEUP},       {"PageDown", SDL_SCANCODE_PAGEDOWN},
      {"ArrowUp", SDL_SCANCODE_UP},          {"ArrowDown", SDL_SCANCODE_DOWN},
      {"ArrowLeft", SDL_SCANCODE_LEFT},      {"ArrowRight", SDL_SCANCODE_RIGHT},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
      {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY}, {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
  };
  auto numbered = [](const char* s, const char* prefix, int* n) {
    const size_t p = std::strlen(prefix);
    if (std::strncmp(s, prefix, p) != 0 || s[p] < '0' || s[p] > '9') return false;
    *n = s[p] - '0';
    if (s[p + 1] >= '0' && s[p + 1] <= '9' && s[p + 2] == '\0') *n = *n * 10 + s[p + 1] - '0';
    else if (s[p + 1] != '\0') return false;
    return true;
  };
  if (code == nullptr) return SDL_SCANCODE_UNKNOWN;
  int n = 0;
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0')
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code[3] - 'A'));
  if (numbered(code, "Digit", &n) && n <= 9)
    return n == 0 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + n - 1);
  if (numbered(code, "Numpad", &n) && n <= 9)
    return n == 0 ? SDL_SCANCODE_KP_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + n - 1);
  if (code[0] == 'F' && numbered(code, "F", &n) && n >= 1 && n <= 12)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + n - 1);
  for (const Named& k : named)
    if (std::strcmp(code, k.code) == 0) return k.sc;
  return SDL_SCANCODE_UNKNOWN;
}

// The KeyboardEvent.code of a typing key's PC scan code ("KeyA", "Quote", "IntlBackslash"),
// nullptr for another.
inline const char* codeOfScan(uint8_t pcScan) {
  static const char* const codes[] = {
      "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK",
      "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV",
      "KeyW", "KeyX", "KeyY", "KeyZ", "Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
      "Digit5", "Digit6", "Digit7", "Digit8", "Digit9", "Minus", "Equal", "BracketLeft",
      "BracketRight", "Backslash", "IntlBackslash", "Semicolon", "Quote", "Backquote", "Comma",
      "Period", "Slash"};
  for (const char* code : codes)
    if (sdlrules::pcScanCode(scancodeOf(code)) == pcScan) return code;
  return nullptr;
}

// Whether KeyboardEvent.key is a character (one code point of UTF-8), not a key's name
// ("Enter", "Dead", "Unidentified").
inline bool isCharacter(const char* key) {
  if (key == nullptr || key[0] == '\0') return false;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || std::strlen(key) != len) return false;
  for (size_t i = 1; i < len; ++i)
    if ((static_cast<unsigned char>(key[i]) & 0xC0) != 0x80) return false;
  return true;
}

// One key-down: the keystrokes to post (at most 2), as the window device posts them for the
// same press and its text.
inline int keyDown(sdlrules::KeyPairing& k, const char* code, const char* key, bool shift,
                   bool ctrl, bool alt, sdlrules::KeyOut* out) {
  const SDL_Scancode sc = scancodeOf(code);
  const bool character = isCharacter(key);
  uint16_t mods = (shift ? KMOD_LSHIFT : 0) | (ctrl ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0);
  // AltGr as a browser reports it on some systems, Ctrl and Alt together: with a character
  // other than the key's own letter or digit, that character is the keystroke (AltGr+Q gives
  // @), not a combination.
  const unsigned char c0 = character ? static_cast<unsigned char>(key[0]) : 0;
  const bool plainKey = (c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z') ||
                        (c0 >= '0' && c0 <= '9');
  if (ctrl && alt && character && !plainKey && sdlrules::isTypingKey(sc))
    mods = static_cast<uint16_t>((shift ? KMOD_LSHIFT : 0) | KMOD_MODE);
  // A keypad key types its digit only with Num Lock on, and the key it gives says which.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD && character) mods |= KMOD_NUM;
  int n = sdlrules::pairKeyDown(k, sc, mods, 0, 0, out);
  if (k.pending) {
    n += character ? sdlrules::pairText(k, key, out + n, 2 - n) : sdlrules::pairExpire(k, k.since + sdlrules::textWaitMs, out + n);
  } else if (sdlrules::pcScanCode(sc) == 0 && character && !ctrl && !alt) {
    n += sdlrules::pairText(k, key, out + n, 2 - n);  // no physical key: the US key that types it
  }
  k.swallowText = false;  // no text event follows a press in a browser
  return n;
}

// Whether the browser's own action for the press is prevented: every key that gives the
// program a keystroke (Tab, Backspace, the F-keys, the arrows, Space, '/' and the quote that
// some browsers search with), but not the browser's Ctrl and Meta shortcuts, which the
// program does not use.
inline bool preventsDefault(const char* code, bool ctrl, bool meta) {
  if (meta) return false;
  const SDL_Scancode sc = scancodeOf(code);
  if (sdlrules::pcScanCode(sc) == 0) return false;
  if (!ctrl) return true;
  return !sdlrules::isTypingKey(sc);  // Ctrl with a grey key (Ctrl+Home...) is the program's
}

}  // namespace webkeys
