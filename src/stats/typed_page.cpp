// SPDX-License-Identifier: GPL-3.0-or-later
// The results page's second page (Guided): the text of the exercise as far as it was typed,
// each character typed wrongly in light red with what was typed in its place under it.
#include <cstdio>

#include "stats/performance.h"
#include "app/texts.h"
#include "ui/hint_line.h"

namespace {

constexpr int16_t cellPx = 8;  // the ROM font's width
constexpr int maxRows = 200;
constexpr int16_t wrongColour = kitLightRed, typedColour = kitYellow, textColour = kitWhite;

struct Row {
  int16_t start, length;
  bool hasWrong;
};

struct Layout {
  int16_t rowCount;
  Row rows[maxRows];
  int16_t firstRowOfPage[maxRows + 1];
  int16_t pageCount;
};

int16_t leftPx(const AppContext& ctx) { return worldToDisplayX(s16(ctx.world[0] + 40)); }

int16_t columns(const AppContext& ctx) {
  const int16_t width = s16(worldToDisplayX(s16(ctx.world[2] - 40)) - leftPx(ctx));
  return s16(width / cellPx);
}

int16_t topY(const AppContext& ctx) { return s16(ctx.world[1] + 215); }
// The last line stays above the page number and the hint line.
int16_t linesPerPage(const AppContext& ctx) {
  const int16_t h = ctx.charHeight > 0 ? ctx.charHeight : 1;
  return s16((ctx.world[3] - 70 - topY(ctx)) / h);
}

// Rows of whole words (broken at blanks) of at most `cols` characters, and the pages they
// fill: a row with a mistake takes a second line for what was typed.
void layOut(const AppContext& ctx, const TypedText& t, Layout& out) {
  out.rowCount = 0;
  const int16_t cols = columns(ctx);
  const int16_t end = t.typedUpTo < t.size ? t.typedUpTo : t.size;
  int16_t pos = 0;
  while (pos < end && out.rowCount < maxRows && cols > 0) {
    int16_t length = s16(end - pos < cols ? end - pos : cols);
    if (pos + length < end) {
      int16_t cut = length;
      while (cut > 0 && t.body[pos + cut] != ' ') --cut;
      if (cut > 0) length = cut;
    }
    Row& r = out.rows[out.rowCount++];
    r.start = pos;
    r.length = length;
    r.hasWrong = false;
    for (int16_t i = 0; i < length; ++i) r.hasWrong |= t.wrong[pos + i] != 0;
    pos = s16(pos + length);
    if (pos < end && t.body[pos] == ' ') {
      r.hasWrong |= t.wrong[pos] != 0;  // a wrong blank is shown at the row's end
      ++pos;
    }
  }
  const int16_t lines = linesPerPage(ctx);
  out.pageCount = 0;
  int16_t used = lines;
  for (int16_t i = 0; i < out.rowCount; ++i) {
    const int16_t need = out.rows[i].hasWrong ? 2 : 1;
    if (used + need > lines) {
      out.firstRowOfPage[out.pageCount++] = i;
      used = 0;
    }
    used = s16(used + need);
  }
  out.firstRowOfPage[out.pageCount] = out.rowCount;
}

// One run of characters in one colour at column `col` of the line at world y.
void drawRun(const AppContext& ctx, const char* text, int16_t n, int16_t col, int16_t y,
             int16_t colour) {
  char run[160];
  if (n <= 0) return;
  std::snprintf(run, sizeof run, "%.*s", static_cast<int>(n), text);
  setColour(colour);
  moveTo(displayToWorldX(s16(leftPx(ctx) + col * cellPx)), y);
  drawRomText(run);
}

void drawRow(const AppContext& ctx, const TypedText& t, const Row& r, int16_t y) {
  // The text in runs of right and wrong characters; the row's closing blank, when wrong, shown
  // as an underscore after it.
  const int16_t end = static_cast<int16_t>(r.start + r.length);
  const bool wrongBlank = end < t.size && end < t.typedUpTo && t.wrong[end] != 0;
  const int16_t shown = s16(r.length + (wrongBlank ? 1 : 0));
  char text[160], typed[160];
  for (int16_t i = 0; i < shown; ++i) {
    const uint8_t w = t.wrong[r.start + i];
    const char c = t.body[r.start + i];
    text[i] = i < r.length ? c : '_';
    if (c == ' ' && w != 0) text[i] = '_';
    typed[i] = w == 0 ? ' ' : (w == typedMissing ? '-' : (w == ' ' ? '_' : static_cast<char>(w)));
  }
  int16_t i = 0;
  while (i < shown) {
    const bool wrong = t.wrong[r.start + i] != 0;
    int16_t j = i;
    while (j < shown && (t.wrong[r.start + j] != 0) == wrong) ++j;
    drawRun(ctx, text + i, s16(j - i), i, y, wrong ? wrongColour : textColour);
    if (wrong) drawRun(ctx, typed + i, s16(j - i), i, s16(y + ctx.charHeight), typedColour);
    i = j;
  }
}

}  // namespace

int16_t typedPageCount(const AppContext& ctx, const TypedText& typed) {
  static Layout layout;
  layOut(ctx, typed, layout);
  return layout.pageCount;
}

int16_t drawTypedPage(AppContext& ctx, const TypedText& typed, int16_t page) {
  static Layout layout;
  layOut(ctx, typed, layout);
  if (page < 0 || page >= layout.pageCount) return 0;
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  const PenState pen = savePen();
  setFillStyle(0, kitBlue, 0);
  drawRect(L, s16(T + 133), R, B, 2);
  setRomFont(ctx.romFontSize, 1);
  setTextJustify(1, 2);
  int16_t errors = 0;
  for (int16_t i = 0; i < typed.typedUpTo && i < typed.size; ++i)
    errors = s16(errors + (typed.wrong[i] != 0));
  char heading[96];
  std::snprintf(heading, sizeof heading,
                textOf(errors == 1 ? TextId::typedHeadingOne : TextId::typedHeading), errors);
  setColour(kitLightCyan);
  moveTo(s16(L + 40), s16(T + 165));
  drawRomText(heading);
  int16_t y = s16(topY(ctx) + ctx.charHeight / 2);
  for (int16_t r = layout.firstRowOfPage[page]; r < layout.firstRowOfPage[page + 1]; ++r) {
    drawRow(ctx, typed, layout.rows[r], y);
    y = s16(y + ctx.charHeight * (layout.rows[r].hasWrong ? 2 : 1));
  }
  char footer[32];
  std::snprintf(footer, sizeof footer, textOf(TextId::helpPageOf), page + 2, layout.pageCount + 1);
  setTextJustify(2, 2);
  setColour(kitLightGrey);
  moveTo(s16((L + R) / 2), s16(B - 40));
  drawRomText(footer);
  restorePen(pen);
  return 0;
}
