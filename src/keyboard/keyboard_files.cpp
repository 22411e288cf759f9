// SPDX-License-Identifier: GPL-3.0-or-later
// The layouts of the keyboard library, the one the computer uses, and the learner's choice.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/texts.h"
#include "data/preferences.h"
#include "keyboard/keyboard.h"

std::vector<KeyLayout> keyboardLayouts;

namespace {

int systemLayout = 0;  // index into keyboardLayouts
// The texts of the Keyboard row's values, stable while the program runs.
char sameLabel[72] = "";
std::vector<std::string> valueLabels;

void registerValues();

// How many keys of the layout give, without a modifier, the character the system's keymap
// names for the physical key (a dead key where it names none).
int matchScore(const KeyLayout& l) {
  int score = 0;
  for (int i = 0; i < l.count; ++i) {
    const LayoutKey& k = l.keys[i];
    const uint32_t sys = getSystemKeyChar(k.scan);
    if (k.dead[layerPlain] != 0) {
      if (sys == 0 || sys == k.dead[layerPlain]) ++score;
    } else if (sys != 0 && sys == unicodeFromCp437(k.ch[layerPlain])) {
      ++score;
    }
  }
  return score;
}

void registerValues() {
  std::vector<PreferenceValue> values;
  values.push_back({0, systemKeyboard, TextId::keyboardSameAsComputer,
                    sameLabel[0] != '\0' ? sameLabel : nullptr});
  valueLabels.clear();
  valueLabels.reserve(keyboardLayouts.size());
  for (size_t i = 0; i < keyboardLayouts.size(); ++i)
    valueLabels.push_back(" " + std::string(keyboardLayouts[i].name) +
                          (static_cast<int>(i) == systemLayout
                               ? " "
                               : textOf(TextId::keyboardOwnKeyMap)));
  for (size_t i = 0; i < keyboardLayouts.size() && i < 254; ++i)
    values.push_back({static_cast<uint8_t>(i + 1), keyboardLayouts[i].id, TextId::none,
                      valueLabels[i].c_str()});
  setPreferenceValues(keyboardPreference, std::move(values));
}

}  // namespace

int16_t loadKeyboardLayouts() {
  keyboardLayouts.clear();
  keyboardLayouts.reserve(32);  // the Keyboard row's texts point into it
  keyboardLayouts.push_back(usKeyLayout());
  const std::string path = findResourceFile("KEYBOARD.GXL");
  LibraryHandle h{};
  if (!path.empty() && openLibrary(1, path.c_str(), &h, nullptr, 0) == 0) {
    LibraryEntry e{};
    for (int16_t rc = findLibraryMember(&h, "*.KBD", &e, 0); rc == 0 && keyboardLayouts.size() < 32;
         rc = findLibraryMember(&h, "*.KBD", &e, 1)) {
      if (e.size == 0 || e.size > 16384) continue;
      std::vector<char> text(e.size);
      char name[13];
      std::snprintf(name, sizeof name, "%s", e.name);
      LibraryEntry member{};
      if (openLibraryMember(&h, name, &member) != 0 ||
          std::fread(text.data(), 1, text.size(), h.file) != text.size())
        continue;
      KeyLayout l{};
      char error[96];
      // A damaged file is left out; the library's check names it.
      if (parseKeyLayout(text.data(), text.size(), &l, error, sizeof error) != 0) continue;
      if (std::strcmp(l.id, usKeyLayout().id) == 0) {
        keyboardLayouts[0] = l;
        continue;
      }
      keyboardLayouts.push_back(l);
    }
    closeLibrary(&h);
  }
  // The US keyboard first, the others by name.
  std::sort(keyboardLayouts.begin() + 1, keyboardLayouts.end(),
            [](const KeyLayout& a, const KeyLayout& b) { return std::strcmp(a.name, b.name) < 0; });
  registerValues();
  return static_cast<int16_t>(keyboardLayouts.size());
}

int16_t findSystemKeyboard() {
  int best = 0, bestScore = -1;
  for (size_t i = 0; i < keyboardLayouts.size(); ++i) {
    const int score = matchScore(keyboardLayouts[i]);
    if (score > bestScore) best = static_cast<int>(i), bestScore = score;
  }
  systemLayout = best;
  std::snprintf(sameLabel, sizeof sameLabel, textOf(TextId::keyboardSameAsComputerNamed),
                keyboardLayouts.empty() ? usKeyLayout().name : keyboardLayouts[best].name);
  registerValues();
  return static_cast<int16_t>(best);
}

void applyKeyboardChoice(uint8_t code) {
  if (keyboardLayouts.empty()) keyboardLayouts.push_back(usKeyLayout());
  const size_t chosen = code >= 1 && code <= keyboardLayouts.size()
                            ? static_cast<size_t>(code - 1)
                            : static_cast<size_t>(systemLayout);
  const KeyLayout& l = keyboardLayouts[chosen];
  if (std::strcmp(keyboardKeyLayout().id, l.id) != 0 || keyboardKeyLayout().count != l.count)
    setKeyboardLayout(l);
  // Another keyboard than the computer's is typed by the program from the physical keys.
  setTypingLayout(chosen == static_cast<size_t>(systemLayout) ? nullptr : &keyboardLayouts[chosen]);
}
