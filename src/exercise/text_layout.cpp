// SPDX-License-Identifier: GPL-3.0-or-later
// Where the rows of an exercise page break. A row is exactly one typed line: it holds whole
// words and never more than a typed line can take, even when the window is wider.
#include <cstring>

#include "exercise/exercise_internal.h"

int16_t measureRun(const char* text, int16_t n) {
  char run[maxTypedLine + 1];
  textPrefix(text, n, run);
  const int16_t w = measureText(run);
  return w < 0 ? 0 : w;
}

namespace {

// The end of the word that starts at p: the next blank, or size.
int16_t wordEnd(const char* text, int16_t p, int16_t size) {
  while (p < size && text[p] != ' ') ++p;
  return p;
}

}  // namespace

void layoutPage(const char* text, int16_t start, int16_t size, int16_t widthPx,
                int16_t heightPx, int16_t rowSpacing, PageLayout& page) {
  page.rowCount = 0;
  page.capacity = 0;
  int16_t p = start;
  int32_t y = 0;
  while (p < size && y + rowSpacing <= heightPx && page.rowCount < maxPageRows) {
    int16_t end = -1;
    for (int16_t e = wordEnd(text, p, size);; e = wordEnd(text, static_cast<int16_t>(e + 1), size)) {
      if (e - p > maxTypedLine || measureRun(text + p, static_cast<int16_t>(e - p)) > widthPx)
        break;
      end = e;
      if (e >= size) break;
    }
    if (end <= p) break;  // a word that fits no row (refused before the text is typed)
    page.rows[page.rowCount++] = TextRow{p, static_cast<int16_t>(end - p)};
    page.capacity = static_cast<int16_t>(page.capacity + end - p + 1);
    p = static_cast<int16_t>(end + 1);
    y += rowSpacing;
  }
}

int16_t findTooWideWord(const char* text, int16_t start, int16_t size, int16_t widthPx) {
  for (int16_t p = start; p < size;) {
    const int16_t e = wordEnd(text, p, size);
    if (e - p > maxTypedLine || measureRun(text + p, static_cast<int16_t>(e - p)) > widthPx)
      return p;
    p = static_cast<int16_t>(e + 1);
  }
  return -1;
}

bool photoShown(int16_t photoW, const AppContext& ctx) {
  return photoW > 0 && ctx.world[2] - photoW - 60 > ctx.world[0] + 40;
}

void exerciseTextWindow(int16_t kind, int16_t handsH, int16_t photoW, const AppContext& ctx,
                        int16_t out[4]) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  out[0] = static_cast<int16_t>(L + 40);
  out[3] = static_cast<int16_t>(B - 20);
  const ExerciseRow& row = kindRow(kind);
  if (row.keyboard) {
    out[1] = static_cast<int16_t>(T + 450);
    out[2] = static_cast<int16_t>(R - 40);
    return;
  }
  out[1] = static_cast<int16_t>(row.hands ? T + handsH + 170 : T + 240);
  out[2] = static_cast<int16_t>(photoShown(photoW, ctx) ? R - photoW - 60 : R - 40);
}

PageArea pageArea(const AppContext& ctx) {
  PageArea a{};
  a.lineHeight = fontHeight();
  a.rowSpacing = static_cast<int16_t>(preferences().typeMode == typeDrill ? a.lineHeight : 3 * a.lineHeight);
  a.textWidthPx = worldToDisplayX(static_cast<int16_t>(ctx.window[2] - ctx.window[0]));
  int16_t x1, y1, x2, y2;
  getTextWindow(&x1, &y1, &x2, &y2);
  const int16_t windowW = static_cast<int16_t>(x2 - x1 + 1);
  // A typed line must also stay under the width the typing loop takes characters in.
  a.layoutW = windowW < a.textWidthPx ? windowW : a.textWidthPx;
  a.windowH = static_cast<int16_t>(y2 - y1 + 1);
  return a;
}
