// SPDX-License-Identifier: GPL-3.0-or-later
// F1 in the menus and lists: a few pages on how to sit, the type modes, the results page, the
// aim and the program's keys. Left and Right (PageUp, PageDown) turn the pages; any other key
// goes back, with the screen put back as it was.
#pragma once

#include <cstdint>

constexpr int16_t helpPageCount = 5;
constexpr uint8_t helpScanCode = 0x3B;  // F1

struct InputEvent;
// F1, as the menus and lists read it.
bool isHelpKey(const InputEvent& event);
// Shows the pages from the first until the learner goes back or a close request comes.
void showHelpPages();
