// SPDX-License-Identifier: GPL-3.0-or-later
// The browser device's key rules: KeyboardEvent.code and .key into the keystrokes the window
// device posts for the same press, and which presses keep the browser's own action.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/device/web_keys.h"
#include "kit/kit_internal.h"

namespace {

struct Press {
  const char* what;
  const char* code;
  const char* key;
  bool shift, ctrl, alt;
  int count;          // keystrokes posted
  uint8_t scan, ch;   // of the first
  uint16_t mods;
};

TEST(WebKeys, PressesGiveTheWindowDevicesKeystrokes) {
  const Press presses[] = {
      {"a letter", "KeyA", "a", false, false, false, 1, 0x1E, 'a', 0},
      {"a shifted letter", "KeyA", "A", true, false, false, 1, 0x1E, 'A', kitModShift},
      {"a digit", "Digit0", "0", false, false, false, 1, 0x0B, '0', 0},
      {"the layout's character on a US key (AZERTY)", "KeyQ", "a", false, false, false, 1, 0x10, 'a', 0},
      {"Space", "Space", " ", false, false, false, 1, 0x39, ' ', 0},
      {"Enter", "Enter", "Enter", false, false, false, 1, 0x1C, 0, 0},
      {"Backspace", "Backspace", "Backspace", false, false, false, 1, 0x0E, 0, 0},
      {"Tab", "Tab", "Tab", false, false, false, 1, 0x0F, 0, 0},
      {"F1", "F1", "F1", false, false, false, 1, 0x3B, 0, 0},
      {"F10", "F10", "F10", false, false, false, 1, 0x44, 0, 0},
      {"an arrow", "ArrowUp", "ArrowUp", false, false, false, 1, 0x48, 0, 0},
      {"Ctrl and a letter", "KeyC", "c", false, true, false, 1, 0x2E, 0, kitModCtrl},
      {"Alt and a letter", "KeyX", "x", false, false, true, 1, 0x2D, 0, kitModAlt},
      {"a keypad digit with Num Lock", "Numpad7", "7", false, false, false, 1, 0x47, '7', 0},
      {"a keypad key without Num Lock", "Numpad7", "Home", false, false, false, 1, 0x47, 0, 0},
      {"a dead key", "Quote", "Dead", false, false, false, 0, 0, 0, 0},
      {"a modifier", "ShiftLeft", "Shift", true, false, false, 0, 0, 0, 0},
      {"a character of code page 437", "KeyE", "\xC3\xA9", false, false, false, 1, 0x12, 0x82, 0},
      {"a virtual keyboard's character", "", "j", false, false, false, 1, 0x24, 'j', 0},
      // A German keyboard in a Windows browser: AltGr comes as Ctrl and Alt together.
      {"AltGr+Q as Ctrl+Alt with its character", "KeyQ", "@", false, true, true, 1, 0x10, '@', 0},
      {"Ctrl+Alt and a letter stays a combination", "KeyQ", "q", false, true, true, 1, 0x10, 0,
       kitModCtrl | kitModAlt},
      {"a dead key then Space: the accent", "Space", "^", false, false, false, 1, 0x39, '^', 0},
      {"the composed letter", "KeyA", "\xC3\xA4", false, false, false, 1, 0x1E, 0x84, 0},
  };
  for (const Press& p : presses) {
    sdlrules::KeyPairing k;
    sdlrules::KeyOut out[2];
    const int n = webkeys::keyDown(k, p.code, p.key, p.shift, p.ctrl, p.alt, out);
    ASSERT_EQ(n, p.count) << p.what;
    EXPECT_FALSE(k.pending) << p.what;
    if (n == 0) continue;
    EXPECT_EQ(out[0].scan, p.scan) << p.what;
    EXPECT_EQ(out[0].ch, p.ch) << p.what;
    EXPECT_EQ(out[0].mods, p.mods) << p.what;
  }
}

TEST(WebKeys, EveryCodeOfTheTypingBlockHasTheSdlScanCode) {
  EXPECT_EQ(webkeys::scancodeOf("KeyZ"), SDL_SCANCODE_Z);
  EXPECT_EQ(webkeys::scancodeOf("Digit1"), SDL_SCANCODE_1);
  EXPECT_EQ(webkeys::scancodeOf("F12"), SDL_SCANCODE_F12);
  EXPECT_EQ(webkeys::scancodeOf("Numpad0"), SDL_SCANCODE_KP_0);
  EXPECT_EQ(webkeys::scancodeOf("IntlBackslash"), SDL_SCANCODE_NONUSBACKSLASH);
  for (const char* unknown : {"", "Key", "KeyAB", "F13", "F", "Digit10", "Fn", "MetaLeft"})
    EXPECT_EQ(webkeys::scancodeOf(unknown), SDL_SCANCODE_UNKNOWN) << unknown;
}

TEST(WebKeys, TheProgramsKeysKeepNoBrowserAction) {
  EXPECT_TRUE(webkeys::preventsDefault("Tab", false, false));
  EXPECT_TRUE(webkeys::preventsDefault("Backspace", false, false));
  EXPECT_TRUE(webkeys::preventsDefault("F5", false, false));
  EXPECT_TRUE(webkeys::preventsDefault("ArrowDown", false, false));
  EXPECT_TRUE(webkeys::preventsDefault("Slash", false, false));
  EXPECT_TRUE(webkeys::preventsDefault("Home", true, false));
  EXPECT_FALSE(webkeys::preventsDefault("KeyW", true, false));  // Ctrl+W closes the tab
  EXPECT_FALSE(webkeys::preventsDefault("KeyR", false, true));  // Meta+R reloads
  EXPECT_FALSE(webkeys::preventsDefault("ShiftLeft", false, false));
}

}  // namespace

// A German keyboard in a Windows browser, and Dvorak chosen on a US one: the keydown events
// (code, key, Ctrl, Alt) through the browser's rules and the kit give the characters the
// lesson expects.
TEST(WebKeys, GermanWindowsEventsAndTheProgramsOwnMap) {
  struct Event {
    const char* code;
    const char* key;
    bool shift, ctrl, alt;
  };
  auto typed = [](const std::vector<Event>& events) {
    std::string out;
    sdlrules::KeyPairing k;
    for (const Event& e : events) {
      sdlrules::KeyOut keys[2];
      const int n = webkeys::keyDown(k, e.code, e.key, e.shift, e.ctrl, e.alt, keys);
      for (int i = 0; i < n; ++i) kitPostKey(keys[i].scan, keys[i].mods, keys[i].ch);
    }
    while (kitPendingKeys() > 0) out += static_cast<char>(readKey() & 0xFF);
    return out;
  };
  EXPECT_EQ(typed({{"KeyY", "z", false, false, false}}), "z");       // the top row's Z
  EXPECT_EQ(typed({{"Quote", "\xC3\xA4", false, false, false}}), "\x84");  // a umlaut
  EXPECT_EQ(typed({{"Backquote", "Dead", false, false, false},
                   {"Space", "^", false, false, false}}),
            "^");
  EXPECT_EQ(typed({{"KeyQ", "@", false, true, true}}), "@");          // AltGr as Ctrl+Alt
  EXPECT_EQ(typed({{"Digit3", "\xC2\xA7", true, false, false}}), "");  // a sign cp437 lacks

  // Dvorak on a US keyboard: the physical S key types o, whatever the browser's key says.
  std::ifstream in(std::string(QK_SOURCE_DIR) + "/content/keyboards/dvorak.kbd");
  std::ostringstream file;
  file << in.rdbuf();
  const std::string text = file.str();
  KeyLayout dvorak{};
  char error[96] = {};
  ASSERT_EQ(parseKeyLayout(text.data(), text.size(), &dvorak, error, sizeof error), 0) << error;
  setTypingLayout(&dvorak);
  EXPECT_EQ(typed({{"KeyS", "s", false, false, false}, {"KeyS", "S", true, false, false}}),
            "oO");
  setTypingLayout(nullptr);
}
