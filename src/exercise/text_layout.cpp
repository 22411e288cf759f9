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
