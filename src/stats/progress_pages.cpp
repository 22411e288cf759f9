// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing of the four Progress pages on the screen backdrop: the title and the page
// tabs in the title band, the page itself, and the keys of the page in the help band.
#include <cstdio>
#include <cstring>

#include "app/pointer.h"
#include "app/texts.h"
#include "data/figures.h"
#include "data/journal.h"
#include "data/title_index.h"
#include "data/user_record.h"
#include "keyboard/keyboard.h"
#include "stats/performance.h"
#include "stats/progress.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/lists.h"

namespace {

const TextId pageNames[progressPageCount] = {TextId::progressByDay, TextId::progressRecent,
                                             TextId::progressKeys, TextId::progressCourse};
const TextId helpLines[progressPageCount] = {TextId::progressHelpByDay, TextId::progressHelpList,
                                             TextId::progressHelpKeys, TextId::progressHelpList};
const TextId emptyLines[pageKeys + 1] = {TextId::progressEmptyByDay, TextId::progressEmptyRecent,
                                         TextId::progressEmptyKeys};

// A page without figures: what will appear there, or, in a program without a journal (the
// browser's), where the journal is kept.
const char* emptyLine(int16_t page) {
  return textOf(journalKept() ? emptyLines[page] : TextId::progressNoJournal);
}

const char* courseNote() {
  return textOf(journalKept() ? TextId::progressCourseNote : TextId::progressCourseNoJournal);
}

int16_t rowHeight(const AppContext& ctx) { return s16(ctx.charHeight * 5 / 4); }

void romText(const char* text, int16_t x, int16_t y, int16_t colour) {
  setColour(colour);
  moveTo(x, y);
  drawRomText(text);
}

// Days since 1970-01-01 as "YYYY-MM-DD" (the proleptic Gregorian calendar).
void formatDay(int32_t day, char out[11]) {
  const int32_t z = day + 719468;
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int32_t doe = z - era * 146097;
  const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int32_t mp = (5 * doy + 2) / 153;
  const int32_t d = doy - (153 * mp + 2) / 5 + 1;
  const int32_t m = mp < 10 ? mp + 3 : mp - 9;
  const int32_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(y % 10000),
                static_cast<int>(m), static_cast<int>(d));
  std::snprintf(out, 11, "%.10s", text);
}

// The title band: the backdrop, "Progress" and the four tabs, the current one inverted.
int16_t drawFrame(AppContext& ctx, int16_t page) {
  if (drawTitledBackdrop(ctx, textOf(TextId::progressTitle)) < 0) return -1;
  setTextJustify(1, 2);
  for (int16_t i = 0; i < progressPageCount; ++i) {
    const Rect r = progressTabRect(ctx, i);
    drawButton(r, buttonThinRaised);
    moveTo(s16(r.x0 + ctx.charWidth), s16((r.y0 + r.y1) / 2 + pixelsDown(1)));
    drawTextIn(textOf(pageNames[i]), kitBlack);
    if (i == page) toggleHighlight(r);
  }
  // The aim under the title, so that A and R show what they did at once.
  int16_t romSize = 0, romTransparent = 0;
  getRomFont(&romSize, &romTransparent);
  setRomFont(kitRom8x8, 1);
  char aim[32];
  std::snprintf(aim, sizeof aim, textOf(TextId::progressAim), userRecord.aimWpm);
  romText(aim, s16(ctx.world[0] + 20), s16(ctx.world[1] + 108), kitLightCyan);
  setRomFont(romSize, romTransparent);
  return 0;
}

// Enter is named only when it has a lesson to start: some key has an error.
void drawHelp(const ProgressData& d, int16_t page, bool speedView) {
  clearHelpBand();
  setTextJustify(1, 2);
  moveTo(uiState.helpX, uiState.helpY);
  KeyFigures weakest;
  const bool drill = page == pageKeys && !speedView && weakestKeys(d, &weakest, 1) > 0;
  TextId line = helpLines[page];
  if (page == pageKeys)
    line = speedView ? TextId::progressHelpKeysSpeed
                     : (drill ? helpLines[pageKeys] : TextId::progressHelpKeysWithoutEnter);
  drawTextIn(textOf(line), kitLightGrey);
}

void drawEmptyLine(const AppContext& ctx, const char* text) {
  setTextJustify(2, 2);
  romText(text, s16((ctx.world[0] + ctx.world[2]) / 2), s16((ctx.world[1] + ctx.world[3]) / 2),
          kitWhite);
}

// ---- By day -----------------------------------------------------------------------------
struct Axis {
  int16_t x0, x1;  // plot edges
  int32_t first, span;
  // The days keep clear of both axes by `inset`.
  int16_t inset;
  int16_t at(int32_t day) const {
    if (span == 0) return s16((x0 + x1) / 2);
    return s16(x0 + inset + static_cast<int32_t>(day - first) * (x1 - x0 - 2 * inset) / span);
  }
};

// A top for a scale of five steps holding `max`: 5 steps of 2, 5, 10, 20, 25, 50, ...
int16_t scaleStep(int32_t max) {
  static const int16_t steps[] = {2, 5, 10, 20, 25, 50, 100, 200, 500, 1000};
  for (int16_t s : steps)
    if (s * 5 >= max) return s;
  return 2000;
}

void drawMarker(int16_t x, int16_t y, int16_t colour, bool square) {
  setColour(colour);
  setFillStyle(0, colour, 0);
  const int16_t dx = pixelsAcross(2), dy = pixelsDown(2);
  if (square) {
    drawRect(s16(x - dx), s16(y - dy), s16(x + dx), s16(y + dy), 3);
  } else {  // a diamond
    const int16_t xy[8] = {s16(x), s16(y - 2 * dy), s16(x + 2 * dx), s16(y),
                           s16(x), s16(y + 2 * dy), s16(x - 2 * dx), s16(y)};
    drawPolygon(4, xy, 3);
  }
}

// The By day chart's frame: the plot and the minutes strip, the calendar axis and the scales.
struct ByDayChart {
  int16_t top, base, stripTop, stripBase;
  Axis axis;
  int16_t step;        // of the speed scale
  int32_t wpmTop;      // the speed scale's top
  int32_t minutesTop;  // the strip's top, whole minutes
  int16_t legendY;
};

ByDayChart byDayChart(const AppContext& ctx, const ProgressData& d) {
  const ProgressDay* days = d.days;
  ByDayChart c{190, 450, 490, 600,
               Axis{s16(ctx.world[0] + 130), s16(ctx.world[2] - 130), days[0].day,
                    days[d.dayCount - 1].day - days[0].day, 24},
               0, 0, 0, 160};
  int32_t maxWpm = 0;
  uint32_t maxSeconds = 0;
  for (int16_t i = 0; i < d.dayCount; ++i) {
    if (days[i].wpm > maxWpm) maxWpm = days[i].wpm;
    if (days[i].seconds > maxSeconds) maxSeconds = days[i].seconds;
  }
  c.step = scaleStep(maxWpm);
  c.wpmTop = c.step * 5;
  c.minutesTop = maxSeconds > 0 ? static_cast<int32_t>((maxSeconds + 59) / 60) : 1;
  return c;
}

void drawByDayLegend(const AppContext& ctx, const ByDayChart& c) {
  setTextJustify(1, 2);
  const int16_t ly = c.legendY, cw = ctx.charWidth;
  int16_t lx = s16(ctx.world[0] + 130);
  setColour(kitYellow);
  drawLine(lx, ly, s16(lx + 40), ly);
  drawMarker(s16(lx + 20), ly, kitYellow, true);
  const char* label = textOf(TextId::progressLegendSpeed);
  romText(label, s16(lx + 50), ly, kitWhite);
  lx = s16(lx + 50 + (textColumns(label) + 3) * cw);
  setColour(kitLightCyan);
  drawLine(lx, ly, s16(lx + 40), ly);
  drawMarker(s16(lx + 20), ly, kitLightCyan, false);
  label = textOf(TextId::progressLegendAccuracy);
  romText(label, s16(lx + 50), ly, kitWhite);
  lx = s16(lx + 50 + (textColumns(label) + 3) * cw);
  setFillStyle(0, kitLightBlue, 0);
  setColour(kitLightBlue);
  drawRect(lx, s16(ly - 8), s16(lx + 16), s16(ly + 8), 3);
  romText(textOf(TextId::progressLegendMinutes), s16(lx + 26), ly, kitWhite);
}

// Axes and scales: speed on the left, accuracy on the right, minutes in the strip.
void drawByDayScales(const ByDayChart& c) {
  const Axis& axis = c.axis;
  setColour(kitWhite);
  drawLine(axis.x0, c.base, axis.x1, c.base);
  drawLine(axis.x0, c.top, axis.x0, c.base);
  drawLine(axis.x1, c.top, axis.x1, c.base);
  drawLine(axis.x0, c.stripBase, axis.x1, c.stripBase);
  drawLine(axis.x0, c.stripTop, axis.x0, c.stripBase);
  char text[24];
  for (int16_t i = 0; i <= 5; ++i) {
    const int16_t y = s16(c.base - (c.base - c.top) * i / 5);
    drawLine(s16(axis.x0 - 8), y, axis.x0, y);
    drawLine(axis.x1, y, s16(axis.x1 + 8), y);
    setTextJustify(4, 2);
    std::snprintf(text, sizeof text, "%d", c.step * i);
    romText(text, s16(axis.x0 - 14), y, kitWhite);
    setTextJustify(1, 2);
    std::snprintf(text, sizeof text, "%d", 20 * i);
    romText(text, s16(axis.x1 + 14), y, kitWhite);
  }
  setTextJustify(4, 2);
  romText(textOf(TextId::progressWpm), s16(axis.x0 - 14), c.legendY, kitYellow);
  setTextJustify(1, 2);
  romText(textOf(TextId::progressPercent), s16(axis.x1 + 14), c.legendY, kitLightCyan);
  setTextJustify(4, 2);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(c.minutesTop));
  romText(text, s16(axis.x0 - 14), c.stripTop, kitWhite);
  romText("0", s16(axis.x0 - 14), c.stripBase, kitWhite);
  romText(textOf(TextId::progressMinutes), s16(axis.x0 - 14), s16((c.stripTop + c.stripBase) / 2),
          kitLightBlue);
}

// The time practised as bars, in seconds against the strip's whole minutes: a try of a few
// seconds is a sliver, not a minute.
void drawMinuteBars(const ByDayChart& c, const ProgressData& d) {
  const Axis& axis = c.axis;
  const int16_t pitch = s16(axis.span > 0 ? (axis.x1 - axis.x0 - 2 * axis.inset) / axis.span : 48);
  const int16_t barHalf = s16(pitch < 24 ? pitch / 3 : 8);
  setFillStyle(0, kitLightBlue, 0);
  setColour(kitLightBlue);
  const int64_t full = static_cast<int64_t>(c.minutesTop) * 60;
  for (int16_t i = 0; i < d.dayCount; ++i) {
    const ProgressDay& day = d.days[i];
    const int16_t x = axis.at(day.day);
    int16_t h = s16((c.stripBase - c.stripTop) * static_cast<int64_t>(day.seconds) / full);
    if (h < pixelsDown(1) && day.seconds > 0) h = pixelsDown(1);
    if (h > 0)
      drawRect(s16(x - barHalf), s16(c.stripBase - h), s16(x + barHalf), s16(c.stripBase - 1), 3);
  }
}

int16_t wpmY(const ByDayChart& c, const ProgressDay& p) {
  return s16(c.base - (c.base - c.top) * p.wpm / c.wpmTop);
}
int16_t accuracyY(const ByDayChart& c, const ProgressDay& p) {
  return s16(c.base - (c.base - c.top) * p.accuracy / 100);
}

// The two lines over the chart: a line joins two days only when they follow each other, so a
// day without exercises leaves a gap.
void drawDayLines(const ByDayChart& c, const ProgressData& d) {
  for (int16_t i = 1; i < d.dayCount; ++i) {
    const ProgressDay& a = d.days[i - 1];
    const ProgressDay& b = d.days[i];
    if (b.day - a.day != 1) continue;
    const int16_t xa = c.axis.at(a.day), xb = c.axis.at(b.day);
    setColour(kitLightCyan);
    drawLine(xa, accuracyY(c, a), xb, accuracyY(c, b));
    setColour(kitYellow);
    drawLine(xa, wpmY(c, a), xb, wpmY(c, b));
  }
}

// The markers, and the dates under the strip as many as have room; the first and the last
// always (the others keep clear of the last one's place).
void drawDayMarkersAndDates(const AppContext& ctx, const ByDayChart& c, const ProgressData& d) {
  const int16_t cw = ctx.charWidth;
  setTextJustify(2, 1);
  int16_t lastLabel = -10000;
  const int16_t lastX = c.axis.at(d.days[d.dayCount - 1].day);
  for (int16_t i = 0; i < d.dayCount; ++i) {
    const int16_t x = c.axis.at(d.days[i].day);
    drawMarker(x, accuracyY(c, d.days[i]), kitLightCyan, false);
    drawMarker(x, wpmY(c, d.days[i]), kitYellow, true);
    const bool end = i == d.dayCount - 1;
    if (!end && (x - lastLabel < 7 * cw || lastX - x < 7 * cw)) continue;
    char date[11];
    formatDay(d.days[i].day, date);
    setColour(kitWhite);
    drawLine(x, c.stripBase, x, s16(c.stripBase + 6));
    romText(date + 5, x, s16(c.stripBase + 10), kitWhite);
    lastLabel = x;
  }
}

void drawByDaySummary(const AppContext& ctx, const ByDayChart& c, const ProgressData& d) {
  setTextJustify(1, 2);
  char count[24], first[11], last[11], line[64];
  std::snprintf(count, sizeof count,
                textOf(d.dayCount == 1 ? TextId::progressOneDay : TextId::progressDays),
                d.dayCount);
  formatDay(d.days[0].day, first);
  formatDay(d.days[d.dayCount - 1].day, last);
  std::snprintf(line, sizeof line, textOf(TextId::progressDaySpan), count, first, last);
  romText(line, s16(ctx.world[0] + 130), s16(c.stripBase + 14 + ctx.charHeight * 3 / 2),
          kitLightGrey);
}

void drawByDay(const AppContext& ctx, const ProgressData& d) {
  const ByDayChart c = byDayChart(ctx, d);
  drawByDayLegend(ctx, c);
  drawByDayScales(c);
  drawMinuteBars(c, d);
  drawDayLines(c, d);
  drawDayMarkersAndDates(ctx, c, d);
  drawByDaySummary(ctx, c, d);
}

// ---- the scrolling lists ----------------------------------------------------------------
struct ListArea {
  int16_t x0, y0, x1, y1, rowH, rows;
};
ListArea listArea(const AppContext& ctx) {
  ListArea a{s16(ctx.world[0] + 20), 145, s16(ctx.world[2] - 20), 708, rowHeight(ctx), 0};
  a.rows = progressRowsShown(ctx);
  return a;
}

void drawListNote(const AppContext& ctx, const ListArea& a, const char* note) {
  setTextJustify(1, 2);
  romText(note, s16(a.x0 + 2 * ctx.charWidth), s16(a.y1 - a.rowH / 2 - 4), kitLightGrey);
}

// The frame, the header line and the "rows a-b of n" line of a list page.
// A note, when given, stands at the left of the count.
void drawListFrame(const AppContext& ctx, const ListArea& a, const char* header, int16_t top,
                   int16_t count, const char* note = nullptr) {
  setFillStyle(0, kitBlue, 0);
  drawBevelBox(a.x0, a.y0, a.x1, a.y1, kitLightBlue, kitBlack, 2, 0);
  setTextJustify(1, 2);
  const int16_t x = s16(a.x0 + 2 * ctx.charWidth);
  romText(header, x, s16(a.y0 + a.rowH / 2 + 6), kitYellow);
  if (note != nullptr) drawListNote(ctx, a, note);
  char text[48];
  const int16_t last = s16(top + a.rows < count ? top + a.rows : count);
  std::snprintf(text, sizeof text, textOf(TextId::listRows), count > 0 ? top + 1 : 0, last, count);
  setTextJustify(4, 2);
  romText(text, s16(a.x1 - 2 * ctx.charWidth), s16(a.y1 - a.rowH / 2 - 4), kitLightGrey);
  setTextJustify(1, 2);
}

int16_t rowY(const ListArea& a, int16_t row) {
  return s16(a.y0 + 6 + a.rowH + row * a.rowH + a.rowH / 2);
}

void drawRecent(const AppContext& ctx, const ProgressData& d, int16_t top) {
  const ListArea a = listArea(ctx);
  // The title comes last, whole as far as the page is wide.
  drawListFrame(ctx, a, textOf(TextId::recentHeader), top,
                d.recentCount);
  drawListNote(ctx, a, textOf(TextId::recentNote));
  const int16_t x = s16(a.x0 + 2 * ctx.charWidth);
  const int titleColumns = (worldToDisplayX(a.x1) - worldToDisplayX(x)) / 8 - 50;
  for (int16_t row = 0; row < a.rows && top + row < d.recentCount; ++row) {
    const ProgressExercise& e = d.recent[top + row];
    char time[9], line[128];
    formatDuration(e.seconds, time);
    std::snprintf(line, sizeof line, textOf(TextId::recentRow), e.start,
                  textOf(kindRow(e.kind).name), time, e.wpm, e.accuracy,
                  titleColumns > 0 ? titleColumns : 0, e.title);
    romText(line, x, rowY(a, row), e.finished ? kitWhite : kitLightGrey);
  }
}

// Course rows: the lessons' heading, the lessons, the passages' heading, the passages.
int16_t lessonCount() { return countTitles(lessonTitles); }
int16_t passageCount() { return countTitles(practiceTitles); }

const ProgressMember* findMember(const ProgressData& d, const char* name) {
  for (int16_t i = 0; i < d.memberCount; ++i) {
    if (strcasecmp(d.members[i].member, name) == 0) return &d.members[i];
  }
  return nullptr;
}

void drawCourse(const AppContext& ctx, const ProgressData& d, int16_t top) {
  const ListArea a = listArea(ctx);
  drawListFrame(
      ctx, a, textOf(TextId::courseHeader), top,
      progressRowCount(d, pageCourse),
      d.recentCount == 0 ? courseNote() : nullptr);
  const int16_t x = s16(a.x0 + 2 * ctx.charWidth);
  const int16_t lessons = lessonCount();
  const int16_t total = progressRowCount(d, pageCourse);
  for (int16_t row = 0; row < a.rows && top + row < total; ++row) {
    const int16_t item = s16(top + row), y = rowY(a, row);
    if (item == 0 || item == lessons + 1) {
      romText(textOf(item == 0 ? TextId::courseLessons : TextId::coursePassages), x, y,
              kitLightCyan);
      continue;
    }
    const bool lesson = item <= lessons;
    const int16_t number = s16(lesson ? item : item - lessons - 1);
    char name[16];
    std::snprintf(name, sizeof name,
                  exerciseRows[lesson ? exerciseLesson : exercisePractice].member, number);
    const ProgressMember* m = findMember(d, name);
    const char* title =
        lesson ? lessonTitles.titles[number - 1] : practiceTitles.titles[number - 1];
    char line[96];
    // The best figures are of finished tries only: one only tried shows no figures, in
    // kitWhite (tried) without a tick.
    if (m != nullptr && m->finished) {
      std::snprintf(line, sizeof line, textOf(TextId::courseRowFinished), number, title,
                    m->bestWpm, m->bestAccuracy);
    } else {
      std::snprintf(line, sizeof line, textOf(TextId::courseRowTried), number, title);
    }
    romText(line, x, y, m != nullptr ? kitWhite : kitLightGrey);
    if (m != nullptr && m->finished)
      drawTick(s16(x + ctx.charWidth), s16(y - ctx.charHeight / 4), kitWhite);
  }
}

// ---- Keys -------------------------------------------------------------------------------
// The face of each band: a pattern that tells it without colour, in a colour that tells it
// at a glance. Band 0 (no keystrokes) is the plain kitLightGrey key.
const KeyFill bandFills[6] = {{0, 7}, {0, 10}, {1, 14}, {3, 6}, {5, 12}, {6, 4}};
const TextId bandNames[6] = {TextId::bandNone,  TextId::bandUnder2, TextId::band2To5,
                             TextId::band5To10, TextId::band10To20, TextId::band20Up};

const char* keyName(int16_t key, char out[12]) {
  const KeyboardKey& k = keyboardLayout[key];
  if (k.kind == keySpace) return textOf(TextId::spaceName);
  if (k.kind == keyLetter)
    std::snprintf(out, 12, "%c", k.shiftedChar);
  else
    std::snprintf(out, 12, "%c %c", k.plainChar, k.shiftedChar);
  return out;
}

const char* charName(uint8_t ch, char out[8]) {
  if (ch == 0) return "-";
  if (ch == ' ') return textOf(TextId::spaceName);
  std::snprintf(out, 8, "%c", ch);
  return out;
}

// The speed bands of a key's average milliseconds from the key before: 0 never timed, then
// under 250, 400, 600, 900, and from 900 up.
int16_t speedBand(uint32_t averageMs) {
  if (averageMs == 0) return 0;
  static const uint32_t limits[4] = {250, 400, 600, 900};
  int16_t band = 1;
  while (band <= 4 && averageMs >= limits[band - 1]) ++band;
  return band;
}
const TextId speedBandNames[6] = {TextId::speedBandNone,   TextId::speedBandUnder250,
                                  TextId::speedBand250To400, TextId::speedBand400To600,
                                  TextId::speedBand600To900, TextId::speedBand900Up};

// The legend beside the keyboard: each band's swatch with its number and its range.
void drawKeyLegend(const AppContext& ctx, bool speed) {
  const int16_t L = ctx.world[0];
  // Six rows between the title and the keyboard's bottom edge (y 390).
  const int16_t legendTop = s16(165 + ctx.charHeight / 2 + 6);
  const int16_t rowH = s16((395 - legendTop) / 6 < 38 ? (395 - legendTop) / 6 : 38);
  setTextJustify(1, 2);
  romText(textOf(speed ? TextId::keysSpeed : TextId::keysErrorRate), s16(L + 20), 165, kitYellow);
  setBackColour(kitWhite);
  for (int16_t b = 0; b <= 5; ++b) {
    const int16_t y = s16(legendTop + b * rowH);
    setFillStyle(bandFills[b].pattern, bandFills[b].colour, 0);
    drawBevelBox(s16(L + 20), y, s16(L + 60), s16(y + rowH - 8), kitWhite, kitDarkGrey, 2, 0);
    char text[32];
    const char* name = textOf(speed ? speedBandNames[b] : bandNames[b]);
    if (b == 0)
      std::snprintf(text, sizeof text, "   %s", name);
    else
      std::snprintf(text, sizeof text, "%d  %s", b, name);
    romText(text, s16(L + 70), s16(y + (rowH - 8) / 2), kitWhite);
  }
  setBackColour(kitBlack);
}

// The speed view under the keyboard: every key typed with its average, slowest first, in as
// many columns as the page is wide.
void drawEveryKeySpeed(const AppContext& ctx, const ProgressData& d, int16_t x, int16_t y,
                       int16_t h) {
  KeyFigures keys[keyboardKeyCount];
  const int16_t n = slowestKeys(d, keys, keyboardKeyCount);
  romText(textOf(TextId::keysEveryKeySpeed), x, y, kitYellow);
  if (n == 0) {
    romText(d.dayCount == 0 ? emptyLine(pageKeys) : textOf(TextId::keysNoneTimed), x, s16(y + h),
            kitWhite);
    return;
  }
  constexpr int cell = 12;  // "Space 1234  "
  const int across = (worldToDisplayX(s16(ctx.world[2] - 40)) - worldToDisplayX(x)) / 8 / cell;
  const int perRow = across > 0 ? across : 1;
  for (int16_t i = 0; i < n; i += s16(perRow)) {
    y = s16(y + h);
    char line[160] = "";
    for (int16_t k = i; k < n && k < i + perRow; ++k) {
      char name[12], item[24];
      std::snprintf(
          item, sizeof item, "%-5s %4lu  ", keyName(keys[k].key, name),
          static_cast<unsigned long>(keys[k].averageMs > 9999 ? 9999 : keys[k].averageMs));
      std::strncat(line, item, sizeof line - std::strlen(line) - 1);
    }
    romText(line, x, y, kitWhite);
  }
}

int16_t drawKeys(AppContext& ctx, const ProgressData& d, bool speed) {
  KeyFill fills[keyboardMaxKeys] = {};
  for (int16_t i = 0; i < keyboardKeyCount; ++i) {
    const KeyFigures f = keyFigures(d, i);
    fills[i] = bandFills[speed ? speedBand(f.averageMs) : errorBand(f.expected, f.errors)];
  }
  if (showShadedKeyboard(ctx, fills) < 0) return -1;
  drawKeyLegend(ctx, speed);

  const int16_t L = ctx.world[0];
  const int16_t x = s16(L + 40), h = s16(ctx.charHeight * 9 / 8);
  int16_t y = s16(405 + ctx.charHeight / 2);
  if (speed) {
    drawEveryKeySpeed(ctx, d, x, y, h);
    return 0;
  }
  // The five weakest keys.
  KeyFigures weak[5];
  const int16_t n = weakestKeys(d, weak, 5);
  romText(textOf(TextId::keysWeakest), x, y, kitYellow);
  if (n == 0) {
    y = s16(y + h);
    romText(d.dayCount == 0 ? emptyLine(pageKeys) : textOf(TextId::keysNoError), x, y,
            kitWhite);
    return 0;
  }
  y = s16(y + h);
  romText(textOf(TextId::keysHeader), x, y, kitLightCyan);
  for (int16_t i = 0; i < n; ++i) {
    const KeyFigures& f = weak[i];
    y = s16(y + h);
    char name[12], instead[8], line[96];
    const double rate = f.expected > 0 ? 100.0 * f.errors / f.expected : 0.0;
    std::snprintf(line, sizeof line, textOf(TextId::keysRow), keyName(f.key, name),
                  errorBand(f.expected, f.errors), static_cast<unsigned long>(f.errors), rate,
                  static_cast<unsigned long>(f.averageMs), charName(f.typedInstead, instead));
    romText(line, x, y, kitWhite);
  }
  // The slowest keys beside them; S shows every key's speed.
  KeyFigures slow[3];
  const int16_t slowCount = slowestKeys(d, slow, 3);
  if (slowCount > 0) {
    char line[96], item[32], name[12];
    std::snprintf(line, sizeof line, "%s", textOf(TextId::keysSlowest));
    for (int16_t i = 0; i < slowCount; ++i) {
      std::snprintf(item, sizeof item, textOf(TextId::keysSlowItem), i == 0 ? "" : ",",
                    keyName(slow[i].key, name), static_cast<unsigned long>(slow[i].averageMs));
      std::strncat(line, item, sizeof line - std::strlen(line) - 1);
    }
    y = s16(y + h);
    romText(line, x, y, kitLightGrey);
  }
  y = s16(y + h + h / 2);
  char line[96], a[8], b[8], c[8];
  const int16_t drill = n < 3 ? n : 3;
  std::snprintf(line, sizeof line, textOf(TextId::keysWeakKeysOffer),
                charName(weak[0].drilled, a),
                drill > 1 ? textOf(drill > 2 ? TextId::listComma : TextId::listAnd) : "",
                drill > 1 ? charName(weak[1].drilled, b) : "",
                drill > 2 ? textOf(TextId::listAnd) : "",
                drill > 2 ? charName(weak[2].drilled, c) : "");
  romText(line, x, y, kitWhite);
  return 0;
}

}  // namespace

// The tabs run from after the title towards the "Exit" button, level with its middle.
Rect progressTabRect(const AppContext& ctx, int16_t page) {
  const int16_t cw = ctx.charWidth, h = s16(ctx.charHeight * 3 / 2);
  int16_t x = s16(ctx.world[0] + 260);
  for (int16_t i = 0; i < page; ++i) x = s16(x + (textColumns(textOf(pageNames[i])) + 3) * cw);
  const int16_t y0 = s16(ctx.world[1] + 75 - h / 2);
  Rect r;
  setRect(r, x, y0, s16(x + (textColumns(textOf(pageNames[page])) + 2) * cw), s16(y0 + h));
  return r;
}

int16_t progressRowsShown(const AppContext& ctx) {
  const int16_t h = rowHeight(ctx);
  // Below the header, above the "rows of" line.
  return s16((708 - 145 - 12 - 2 * h) / h);
}

int16_t progressRowCount(const ProgressData& d, int16_t page) {
  if (page == pageRecent) return d.recentCount;
  if (page == pageCourse) {
    const int16_t passages = passageCount();
    return s16(1 + lessonCount() + (passages > 0 ? 1 + passages : 0));
  }
  return 0;
}

int16_t drawProgressPage(AppContext& ctx, const ProgressData& d, int16_t page, int16_t top,
                         bool speedView) {
  hidePointer(ctx.mousePresent);
  const int16_t mode = getWriteMode();
  setWriteMode(kitReplace);
  int16_t rc = drawFrame(ctx, page);
  if (rc == 0) {
    const bool empty = d.recentCount == 0;
    switch (page) {
      case pageByDay:
        if (d.dayCount == 0)
          drawEmptyLine(ctx, emptyLine(pageByDay));
        else
          drawByDay(ctx, d);
        break;
      case pageRecent:
        if (empty)
          drawEmptyLine(ctx, emptyLine(pageRecent));
        else
          drawRecent(ctx, d, top);
        break;
      case pageKeys:
        rc = drawKeys(ctx, d, speedView);
        break;
      default:
        drawCourse(ctx, d, top);
        break;
    }
    drawHelp(d, page, speedView);
  }
  setTextJustify(1, 2);
  setFillStyle(0, kitBlue, 0);
  setWriteMode(mode);
  showPointer(ctx.mousePresent);
  return rc;
}
