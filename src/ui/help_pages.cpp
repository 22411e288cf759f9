// SPDX-License-Identifier: GPL-3.0-or-later
// The help pages: text of our own, drawn in the raised box of the About box.
#include "ui/help_pages.h"

#include <cstdio>

#include "app/pointer.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace {

struct HelpPage {
  const char* title;
  const char* lines[14];  // ends at the first nullptr
};

const HelpPage pages[helpPageCount] = {
    {"Sitting at the keyboard",
     {"Sit upright with your feet flat, your elbows loose at your sides",
      "and the screen straight in front of you, a little below your eyes.",
      "",
      "The home position: the left fingers rest on A S D F, the right",
      "fingers on J K L ; and both thumbs on the Space bar. F and J",
      "have a small ridge, so you can find them without looking.",
      "",
      "Each finger types the keys above and below its home key. Go",
      "back to the home position after every key, and look at the",
      "screen, not at your hands: the lit dot shows the finger to use.",
      nullptr}},
    {"Drill and Normal",
     {"The Type Mode of the Option menu decides how a line is typed.",
      "",
      "Drill: only the right key is taken. A wrong key beeps and counts",
      "as an error, and the cursor waits for the right one.",
      "",
      "Normal: every key goes into the line, right or wrong, and you",
      "can correct it with Backspace, Delete and the arrows. The line",
      "is compared with the text when you end it with Enter or Space.",
      "",
      "With Guidance set to Guided (Option menu) a wrong key is shown,",
      "a skipped word costs only its own letters, and F2 pauses.",
      nullptr}},
    {"The results page",
     {"After each exercise the results page shows the time taken, the",
      "keys typed, the errors, the accuracy and your speed in words",
      "per minute (five keys make a word, errors taken off).",
      "",
      "The chart shows each letter's share of all your errors, so a",
      "letter you type often stands tall even when you seldom miss it.",
      "The Keys page of Progress ranks keys by error rate instead: the",
      "errors out of the times each key was typed, your true weak keys.",
      "After a Practice a lesson for one letter is offered: the tallest",
      "bar's, or with Guided the letter of the highest error rate.",
      "Guided: Right shows what you typed, Enter or Esc goes on.",
      "Statistic shows the chart for all your work; Progress, each day.",
      nullptr}},
    {"Your aim",
     {"Your aim is a speed in words per minute. It starts at 15.",
      "",
      "When an exercise beats it, you are congratulated and the aim",
      "rises, so it always stays a little ahead of you.",
      "",
      "Accuracy comes first: type evenly and correctly, and the speed",
      "follows. A few minutes every day teach more than an hour once",
      "a week.",
      nullptr}},
    {"The keys of the program",
     {"Up, Down, Home, End   move in a menu or a list",
      "Enter                 choose; in a list: confirm the tick",
      "Space                 tick the highlighted row of a list",
      "Esc                   close a menu or a list; leave an exercise",
      "F1                    these pages (in a menu or a list)",
      "F2                    pause an exercise (Guided)",
      "F11, Alt+Enter        full screen or a window",
      "Left, Right           turn these pages and the Progress pages",
      "A, R (Progress)       set your own aim; set it back to 15",
      "S (Progress Keys)     each key's speed, or its error rate",
      "Enter (Progress Keys) start the Weak keys lesson",
      "A click on Exit at the top right also leaves an exercise.",
      nullptr}},
};

void drawPage(const Rect& box, int16_t page) {
  const UiState& ui = uiState;
  drawButton(box, buttonRaised);
  Rect inner;
  setRect(inner, static_cast<int16_t>(box.x0 + 10), static_cast<int16_t>(box.y0 + 10),
          static_cast<int16_t>(box.x1 - 10), static_cast<int16_t>(box.y1 - 10));
  drawButton(inner, buttonThinRaised);
  const HelpPage& p = pages[page];
  setTextJustify(2, 1);
  const int16_t mid = static_cast<int16_t>((box.x0 + box.x1) / 2);
  moveTo(mid, static_cast<int16_t>(box.y0 + 25));
  drawTextIn(p.title, 1);
  setTextJustify(1, 1);
  for (int i = 0; i < 14 && p.lines[i] != nullptr; ++i) {
    moveTo(static_cast<int16_t>(box.x0 + 30),
           static_cast<int16_t>(box.y0 + 25 + (i + 2) * ui.charHeight));
    drawTextIn(p.lines[i], 0);
  }
  char footer[48];
  std::snprintf(footer, sizeof footer, "Page %d of %d", page + 1, helpPageCount);
  setTextJustify(2, 1);
  moveTo(mid, static_cast<int16_t>(box.y1 - 20 - ui.charHeight));
  drawTextIn(footer, 8);
  clearHelpBand();
  setTextJustify(1, 2);
  moveTo(ui.helpX, ui.helpY);
  drawTextIn("Left/Right turn the page, any other key goes back", 7);
}

}  // namespace

bool isHelpKey(const InputEvent& event) {
  return event.keyPresent == 1 && event.character == 0 && event.scanCode == helpScanCode;
}

void showHelpPages() {
  const UiState& ui = uiState;
  hidePointer(inputState.mousePresent);
  // The whole screen: the box and the help band both change.
  if (pushSaveUnder(ui.screen) != 0) {
    showPointer(inputState.mousePresent);
    return;
  }
  int16_t justifyH, justifyV;
  getTextJustify(&justifyH, &justifyV);
  Rect box;
  setRect(box, 0, 0, 960, static_cast<int16_t>(16 * ui.charHeight + 60));
  centreRect(ui.screen, box);
  int16_t page = 0;
  for (;;) {
    hidePointer(inputState.mousePresent);
    drawPage(box, page);
    showPointer(inputState.mousePresent);
    const uint16_t key = getKeystroke(1);  // 0 on a close request
    const uint8_t scan = static_cast<uint8_t>(key >> 8);
    const bool extended = (key & 0xFF) == 0;
    if (extended && (scan == 0x4D || scan == 0x51) && key != 0) {
      if (page + 1 < helpPageCount) ++page;
    } else if (extended && (scan == 0x4B || scan == 0x49) && key != 0) {
      if (page > 0) --page;
    } else {
      break;
    }
  }
  clearEvents();  // the pages read no clicks: none made meanwhile acts after them
  setTextJustify(justifyH, justifyV);
  popSaveUnder();
}
