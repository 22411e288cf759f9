// SPDX-License-Identifier: GPL-3.0-or-later
// The About box.
#include "ui/about.h"

#include <cstdint>

#include "app/error_report.h"
#include "ui/buttons.h"

// The notice is the widest line, so the shadows of the white lines stay inside the box.
const AboutLine aboutLines[] = {
    {" ", 0},
    {"\"Quillkey\"", 12},
    {"Version 2.0", 12},
    {" ", 0},
    {"The Working Team :", 15},
    {"The Quillkey makers", 15},
    {" ", 0},
    {"Official Address :", 0},
    {"7 Inkwell Lane, Velmora Bay", 0},
    {" ", 0},
    {"\"Velmora Enterprise, making learning fun and easy\"", 15},
    {"      Code GPL-3.0-or-later; texts, pictures CC BY-SA 4.0      ", 0},
    {" ", 0},
    {"", 0},
};

void showAboutBox() {
  const UiState& ui = uiState;
  int16_t width = 0, lines = 0;
  for (const AboutLine* l = aboutLines; l->text[0] != '\0'; ++l, ++lines) {
    const int16_t w = stringWidth(l->text);
    if (w > width) width = w;
  }
  Rect box;
  setRect(box, 0, 0, width, static_cast<int16_t>(lines * ui.charHeight));
  centreRect(ui.screen, box);
  Rect inner;
  setRect(inner, static_cast<int16_t>(box.x0 + 10), static_cast<int16_t>(box.y0 + 10),
          static_cast<int16_t>(box.x1 - 10), static_cast<int16_t>(box.y1 - 10));
  pushSaveUnder(box);
  drawButton(box, buttonRaised);
  drawButton(inner, buttonThinRaised);

  setTextJustify(2, 1);
  const int16_t x = static_cast<int16_t>(box.x0 + (box.x1 - box.x0) / 2);
  for (int16_t i = 0; aboutLines[i].text[0] != '\0'; ++i) {
    const AboutLine& l = aboutLines[i];
    const int16_t y = static_cast<int16_t>(box.y0 + i * ui.charHeight);
    if (l.colour == 15) {
      moveTo(static_cast<int16_t>(x + pixelsAcross(2)), static_cast<int16_t>(y + pixelsDown(1)));
      drawTextIn(l.text, 8);
    }
    moveTo(x, y);
    drawTextIn(l.text, static_cast<int16_t>(l.colour));
  }
  setTextJustify(1, 2);

  moveTo(ui.helpX, ui.helpY);
  drawTextIn("Press any key to continue...", 7);
  waitForKey(-1);  // a click does not close the box; a close request does
  popSaveUnder();
}
