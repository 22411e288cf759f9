// SPDX-License-Identifier: GPL-3.0-or-later
// The help pages: text of our own, drawn in the raised box of the About box.
#include "ui/help_pages.h"

#include <cstdio>
#include <cstring>

#include "app/pointer.h"
#include "app/texts.h"
#include "ui/buttons.h"
#include "ui/input.h"

namespace {

// Shows a fixed set of help pages over the current screen, one at a time, until a key that turns
// no page or a close request ends the loop. showHelpPages saves the whole screen on the save
// stack, lets drawPage repaint everything after each turn, and pops the area at the end. isHelpKey
// only tests an event and leaves it pending.
struct HelpPage {
  TextId title;
  TextId body;  // lines, each but the last ended by a '\n'
};

// Indexed by page number, so the order here is the reading order. A new page needs helpPageCount
// raised as well.
const HelpPage pages[helpPageCount] = {
    {TextId::helpSittingTitle, TextId::helpSittingBody},
    {TextId::helpModesTitle, TextId::helpModesBody},
    {TextId::helpResultsTitle, TextId::helpResultsBody},
    {TextId::helpAimTitle, TextId::helpAimBody},
    {TextId::helpKeysTitle, TextId::helpKeysBody},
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
  drawTextIn(textOf(p.title), kitBlue);
  setTextJustify(1, 1);
  const char* line = textOf(p.body);
  // 14 lines are what the box holds: with a charHeight of 16 it is 316 high, the lines run from 57
  // to 265 below its top and the footer stands at 280. Further lines are not drawn.
  for (int i = 0; i < 14 && line != nullptr; ++i) {
    const char* end = std::strchr(line, '\n');
    char text[96];
    // A line longer than 95 characters is cut to fit the buffer; the next one still starts after
    // its '\n'.
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(end != nullptr ? end - line : 95),
                  line);
    moveTo(static_cast<int16_t>(box.x0 + 30),
           static_cast<int16_t>(box.y0 + 25 + (i + 2) * ui.charHeight));
    drawTextIn(text, kitBlack);
    line = end != nullptr ? end + 1 : nullptr;
  }
  char footer[48];
  // The text is itself the format and has to take two ints, the page counted from 1 and the total.
  std::snprintf(footer, sizeof footer, textOf(TextId::helpPageOf), page + 1, helpPageCount);
  setTextJustify(2, 1);
  moveTo(mid, static_cast<int16_t>(box.y1 - 20 - ui.charHeight));
  drawTextIn(footer, kitDarkGrey);
  clearHelpBand();
  setTextJustify(1, 2);
  moveTo(ui.helpX, ui.helpY);
  drawTextIn(textOf(TextId::helpPagesHelp), kitLightGrey);
}

}  // namespace

bool isHelpKey(const InputEvent& event) {
  // Space, Esc and Enter also have character 0, but their scanCode is 255, so they do not match.
  return event.keyPresent == 1 && event.character == 0 && event.scanCode == helpScanCode;
}

void showHelpPages() {
  const UiState& ui = uiState;
  hidePointer(inputState.mousePresent);
  // The whole screen: the box and the help band both change.
  if (pushSaveUnder(ui.screen) != 0) {
    showPointer(inputState.mousePresent);
    // Leaves without a pop, which would take an area that someone else had saved.
    return;
  }
  int16_t justifyH, justifyV;
  // Read before drawPage changes it, so that the caller's justification can be put back.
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
      // At the last page the key is still taken and the same page drawn again, rather than closing
      // the help.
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
