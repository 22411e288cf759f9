// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics page: title, error chart and six lines of figures, shown after every
// finished exercise and on the overall screen, until the learner leaves it.
#include <cstdio>
#include <initializer_list>

#include "app/error_report.h"
#include "app/libraries.h"
#include "app/texts.h"
#include "data/learner.h"
#include "data/figures.h"
#include "stats/chart.h"
#include "stats/figure_lines.h"
#include "stats/performance.h"
#include "stats/reinforcement.h"
#include "ui/hint_line.h"
#include "ui/input.h"

namespace {

// The page's fonts: loaded together, each released once its last text is drawn.
struct PageFonts {
  // The vertical font is not read from the library but made by turning the caption font, so the
  // caption must be loaded first.
  Font title, caption, numbers, vertical;
};

// Clears up after a failure at any stage: the magic tells a loaded font from one never reached, so
// a partly filled set can be passed.
void releaseLeft(PageFonts& f) {
  for (Font* font : {&f.title, &f.caption, &f.numbers, &f.vertical}) {
    if (font->magic == kitFontMagic) freeFont(font);
  }
}

// On failure the fonts loaded so far stay in f, and the caller has to release them.
int16_t loadFonts(AppContext& ctx, PageFonts& f) {
  if (useLibrary(ctx.libFont, 1) < 0) return -1;
  const char* names[] = {"font005.gft", "font006.gft", "font007.gft"};
  Font* fonts[] = {&f.title, &f.caption, &f.numbers};
  for (int i = 0; i < 3; ++i) {
    const int16_t rc = loadLibraryFont(0, &ctx.libFont.handle, names[i], fonts[i]);
    if (rc < 0) {
      reportError(moduleExercise, __LINE__, rc);
      // The library is closed on this path too; the load has already failed, so the result of
      // closing is not looked at.
      useLibrary(ctx.libFont, 0);
      return -1;
    }
  }
  if (useLibrary(ctx.libFont, 0) < 0) return -1;
  // The chart's vertical caption runs upwards: a quarter turn counter-clockwise.
  const int16_t rc = makeRotatedFont(&f.caption, 1, 0, &f.vertical);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  return 0;
}

// Each step runs only while rc is 0, so the first failure skips the rest, freeFont included, and
// the title font is left for releaseLeft.
int16_t drawTitle(AppContext& ctx, Font* title) {
  const char* const text = textOf(TextId::statisticsTitle);
  int16_t rc = selectFont(title);
  if (rc == 0) rc = setTextFace(37);
  if (rc == 0) rc = setTextColour(kitLightCyan, kitBlue);
  if (rc == 0) rc = setTextAlign(1, 8);
  if (rc == 0) {
    // The middle is converted to display units because measureText is subtracted from it: with the
    // middle at 320 and a text 200 wide, drawing starts at 220. The font must already be selected
    // for the measurement.
    const int16_t x =
        static_cast<int16_t>(worldToDisplayX(ctx.world[2] / 2) - measureText(text) / 2);
    rc = drawText(text, x, worldToDisplayY(ctx.world[1] + 150));
  }
  if (rc == 0) rc = freeFont(title);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  return 0;
}

void drawFigures(AppContext& ctx, int16_t accuracy, int16_t pageKind, const UserRecord& record) {
  FigureLines lines;
  formatFigureLines(pageKind, accuracy, record, exerciseCounters, userRecord.aimWpm, &lines);
  setColour(kitWhite);
  const int16_t rows[3] = {640, 675, 710};
  for (int i = 0; i < 3; ++i) {
    const int16_t y = static_cast<int16_t>(ctx.world[1] + rows[i]);
    // Both columns share one y, so the justification is switched twice in each row: first for the
    // text at the left margin, then for the one at the right.
    setTextJustify(1, 1);
    moveTo(static_cast<int16_t>(ctx.world[0] + 40), y);
    drawRomText(lines.left[i]);
    setTextJustify(4, 1);
    moveTo(static_cast<int16_t>(ctx.world[2] - 40), y);
    drawRomText(lines.right[i]);
  }
}

// Until a key (into *key when given), a left click on the "Exit" button, or a close request;
// false on the close.
bool waitForPageKey(AppContext& ctx, uint16_t* key) {
  const int16_t R = ctx.world[2], T = ctx.world[1];
  while (!isCloseRequested()) {
    // This polls: 0 means no key yet, and the loop goes on to the mouse.
    const uint16_t k = getKeystroke(0);
    if (k != 0) {
      if (key != nullptr) *key = k;
      return true;
    }
    if (ctx.mousePresent == 0 || (getMouseButtons() & 1) == 0) continue;
    // The button is down: its click counts where it is let go.
    int16_t count = 0, px = 0, py = 0, rc = 0;
    // A close request ends this wait as well, so a button held down cannot keep the page open.
    do {
      rc = getButtonPresses(1, &count, &px, &py);
    } while (count == 0 && !isCloseRequested());
    if (count == 0 || rc != 0) continue;
    const int16_t x = displayToWorldX(px), y = displayToWorldY(py);
    // The button's bounds are in world units, hence the conversion above. With R = 1000 and T = 0
    // a click counts from 900 to 990 across and from 30 to 120 down, edges included.
    if (x >= R - 100 && x <= R - 10 && y >= T + 30 && y <= T + 120) {
      setMouseCursor(8, 15);
      // The click is handed on as Escape, so guidedPages needs no case of its own for the button.
      if (key != nullptr) *key = kitKeyEscape;
      return true;
    }
  }
  return false;
}

void waitToLeave(AppContext& ctx) { waitForPageKey(ctx, nullptr); }

}  // namespace

// The overall page takes its time, counts and speed from the record, the other pages from c;
// accuracy and aim come from the arguments on both.
void formatFigureLines(int16_t pageKind, int16_t accuracy, const UserRecord& record,
                       const ExerciseCounters& c, uint16_t aim, FigureLines* out) {
  char time[9];
  constexpr size_t n = sizeof(out->left[0]);
  if (pageKind == pageOverall) {
    formatDuration(record.totalSeconds, time);
    std::snprintf(out->left[0], n, textOf(TextId::overallTime), time);
    const long keys = record.totalKeys, errors = record.totalErrors;
    std::snprintf(out->left[1], n, textOf(TextId::overallKeys), keys);
    std::snprintf(out->left[2], n, textOf(TextId::overallErrors), errors);
    // The percent sign is passed as an argument, so the text must take a character first and the
    // accuracy after it.
    std::snprintf(out->right[0], n, textOf(TextId::overallAccuracy), '%', accuracy);
    std::snprintf(out->right[1], n, textOf(TextId::overallSpeed), record.averageWpm);
    std::snprintf(out->right[2], n, textOf(TextId::overallAim), aim);
  } else {
    formatDuration(c.elapsed, time);
    std::snprintf(out->left[0], n, textOf(TextId::exerciseTime), time);
    // Variadic arguments are not converted to match the format, so the cast and the conversion in
    // the text must agree on long.
    std::snprintf(out->left[1], n, textOf(TextId::exerciseKeys), static_cast<long>(c.keyCount));
    std::snprintf(out->left[2], n, textOf(TextId::exerciseErrors), static_cast<long>(c.errorCount));
    std::snprintf(out->right[0], n, textOf(TextId::exerciseAccuracy), '%', accuracy);
    std::snprintf(out->right[1], n, textOf(TextId::exerciseSpeed), c.speedWpm);
    std::snprintf(out->right[2], n, textOf(TextId::exerciseAim), aim);
  }
}

// Draws the whole page and returns without waiting for input. When the fonts, the title or the
// chart fail, the remaining fonts are released before -1 is returned.
int16_t drawResultsPage(AppContext& ctx, int16_t accuracy, int16_t pageKind,
                        const UserRecord& record, bool clear, WeakLetter* weak) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2], B = ctx.world[3];
  if (clear) {
    setFillStyle(0, kitBlue, 0);
    // Only the area from T + 133 down is wiped; the strip above it, where the "Exit" button is,
    // stays as it was.
    drawRect(L, static_cast<int16_t>(T + 133), R, B, 2);
  }
  int16_t rc = setTextWindow(L, T, R, B);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  // The braces zero the fonts, which releaseLeft relies on when loading stops early.
  PageFonts fonts {};
  if (loadFonts(ctx, fonts) < 0 || drawTitle(ctx, &fonts.title) < 0) {
    releaseLeft(fonts);
    return -1;
  }
  FillStyle saved {0, 15, 0};
  const ChartFonts chartFonts {&fonts.vertical, &fonts.caption, &fonts.numbers};
  rc = drawErrorChart(ctx, record, exerciseCounters.errorCount, pageKind, chartFonts, &saved, weak);
  // Restored before rc is tested, so a failed chart does not leave its fill style behind.
  setFillStyle(saved.pattern, saved.colour, saved.transparent);
  if (rc < 0) {
    releaseLeft(fonts);
    return -1;
  }
  drawFigures(ctx, accuracy, pageKind, record);
  return 0;
}

namespace {

// Guided, after an exercise: Enter, Escape or the "Exit" button leave (letters and Space typed
// on do nothing), Right and PageDown turn to what was typed, Left and PageUp back. -1 after a
// failure.
int16_t guidedPages(AppContext& ctx, int16_t accuracy, int16_t pageKind, const UserRecord& record,
                    const TypedText& typed) {
  // Page 0 holds the results and page n the typed page n - 1: three typed pages give 4 in all, and
  // the last, page 3, draws typed page 2. With nothing typed there is one page and no turning.
  const int16_t pages = static_cast<int16_t>(1 + typedPageCount(ctx, typed));
  int16_t page = 0;
  for (;;) {
    TextId hint = TextId::resultsHintOnePage;
    if (pages > 1)
      hint = page == 0 ? TextId::resultsHintFirst
                       : (page + 1 < pages ? TextId::resultsHintMiddle : TextId::resultsHintLast);
    showHintLine(ctx, textOf(hint));
    uint16_t key = 0;
    // A close request counts as leaving, not as a failure.
    if (!waitForPageKey(ctx, &key)) return 0;
    int16_t next = page;
    if (key == kitKeyEnter || key == kitKeyEscape)
      return 0;
    if ((key == kitKeyRight || key == kitKeyPageDown) &&
        page + 1 < pages)
      ++next;
    if ((key == kitKeyLeft || key == kitKeyPageUp) &&
        page > 0)
      --next;
    // Other keys, and turns past either end, wait again without a redraw.
    if (next == page) continue;
    page = next;
    // Going back to page 0 has to clear the typed text first. It passes no weak letter, since
    // showPerformance already has it from the first drawing.
    const int16_t rc = page == 0 ? drawResultsPage(ctx, accuracy, pageKind, record, true, nullptr)
                                 : drawTypedPage(ctx, typed, static_cast<int16_t>(page - 1));
    if (rc < 0) return -1;
  }
}

}  // namespace

// Gives -1 after a failure, otherwise 0 or the answer of offerReinforcement.
int16_t showPerformance(int16_t accuracy, int16_t pageKind, AppContext& ctx,
                        const UserRecord& record, const TypedText* typed) {
  ExerciseCounters& c = exerciseCounters;
  if (pageKind == pageOverall) {
    // The totals overwrite the shared counters because drawResultsPage passes
    // exerciseCounters.errorCount to the chart; the last exercise's figures are gone afterwards.
    c.elapsed = record.totalSeconds;
    c.keyCount = record.totalKeys;
    c.errorCount = record.totalErrors;
    accuracy = accuracyPercent(record.totalKeys, record.totalErrors);
  }
  FillStyle saved {0, 15, 0};
  getFillStyle(&saved.pattern, &saved.colour, &saved.transparent);
  WeakLetter weak {0, 0};
  if (drawResultsPage(ctx, accuracy, pageKind, record, false, &weak) < 0) {
    setFillStyle(saved.pattern, saved.colour, saved.transparent);
    return -1;
  }
  const bool guided = isGuided() && typed != nullptr;
  int16_t rc = 0;
  if (guided) {
    rc = guidedPages(ctx, accuracy, pageKind, record, *typed);
  } else {
    // Guided says how to go on (the specified page waits without a word).
    if (isGuided()) showHintLine(ctx, textOf(TextId::hintAnyKey));
    waitToLeave(ctx);
  }
  setMouseCursor(0, 15);
  setFillStyle(saved.pattern, saved.colour, saved.transparent);
  if (rc < 0) return -1;
  // Guided offers the letter of the highest error rate; the specified page, the chart's.
  if (guided) weak.letter = weakestLetterByRate();
  // A letter of 0 means none was found and fails the range test. The close request is asked for
  // again here because both waits above return normally after one.
  if (pageKind == pagePractice && weak.letter >= 1 && weak.letter <= 26 && !isCloseRequested()) {
    return offerReinforcement(ctx, weak.letter);
  }
  return 0;
}
