// SPDX-License-Identifier: GPL-3.0-or-later
// The About box.
#include "ui/about.h"

#include <cstdint>

#include "app/error_report.h"
#include "app/texts.h"
#include "ui/buttons.h"

namespace {

struct AboutLine {
  TextId text;
  int16_t colour;  // kitWhite: drawn with a dark grey shadow
};
// The notice is the widest line, so the shadows of the white lines stay inside the box.
const AboutLine aboutLines[] = {
    {TextId::aboutBlank, kitBlack},
    {TextId::aboutName, kitLightRed},
    {TextId::aboutVersion, kitLightRed},
    {TextId::aboutBlank, kitBlack},
    {TextId::aboutTeamHeading, kitWhite},
    {TextId::aboutTeam, kitWhite},
    {TextId::aboutBlank, kitBlack},
    {TextId::aboutAddressHeading, kitBlack},
    {TextId::aboutAddress, kitBlack},
    {TextId::aboutBlank, kitBlack},
    {TextId::aboutSlogan, kitWhite},
    {TextId::aboutNotice, kitBlack},
    {TextId::aboutBlank, kitBlack},
};
constexpr int16_t aboutLineCount = sizeof aboutLines / sizeof aboutLines[0];

}  // namespace

void showAboutBox() {
  const UiState& ui = uiState;
  int16_t width = 0;
  for (const AboutLine& l : aboutLines) {
    const int16_t w = stringWidth(textOf(l.text));
    if (w > width) width = w;
  }
  Rect box;
  setRect(box, 0, 0, width, static_cast<int16_t>(aboutLineCount * ui.charHeight));
  centreRect(ui.screen, box);
  Rect inner;
  setRect(inner, static_cast<int16_t>(box.x0 + 10), static_cast<int16_t>(box.y0 + 10),
          static_cast<int16_t>(box.x1 - 10), static_cast<int16_t>(box.y1 - 10));
  pushSaveUnder(box);
  drawButton(box, buttonRaised);
  drawButton(inner, buttonThinRaised);

  setTextJustify(2, 1);
  const int16_t x = static_cast<int16_t>(box.x0 + (box.x1 - box.x0) / 2);
  for (int16_t i = 0; i < aboutLineCount; ++i) {
    const AboutLine& l = aboutLines[i];
    const int16_t y = static_cast<int16_t>(box.y0 + i * ui.charHeight);
    if (l.colour == kitWhite) {
      moveTo(static_cast<int16_t>(x + pixelsAcross(2)), static_cast<int16_t>(y + pixelsDown(1)));
      drawTextIn(textOf(l.text), kitDarkGrey);
    }
    moveTo(x, y);
    drawTextIn(textOf(l.text), l.colour);
  }
  setTextJustify(1, 2);

  moveTo(ui.helpX, ui.helpY);
  drawTextIn(textOf(TextId::pressAnyKeyDots), kitLightGrey);
  waitForKey(-1);  // a click does not close the box; a close request does
  popSaveUnder();
}
