// SPDX-License-Identifier: GPL-3.0-or-later
// The error-frequency chart: axes, captions, the percent scale, the letters and their bars.
#include "stats/chart.h"

#include <cstdio>

#include "app/error_report.h"
#include "app/texts.h"
#include "data/learner.h"
#include "stats/performance.h"

namespace {

constexpr int16_t minimumWeakPercent = 10;
constexpr int16_t barColour = kitMagenta;
constexpr int16_t textColour = kitWhite;
constexpr int16_t paperColour = kitBlue;
constexpr int16_t faceCaption = 33;  // bold, transparent
constexpr int16_t faceNumbers = 32;  // transparent

// Selects a font for the chart's text: its face, white on blue, aligned left and top.
int16_t useFont(Font* font, int16_t face) {
  int16_t rc = selectFont(font);
  if (rc == 0) rc = setTextFace(face);
  if (rc == 0) rc = setTextColour(textColour, paperColour);
  if (rc == 0) rc = setTextAlign(1, 8);
  return rc;
}

// Releases a font whose last text is drawn; 0, or -1 after reporting the kit's code.
int16_t release(Font* font) {
  const int16_t rc = freeFont(font);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  return 0;
}

}  // namespace

int16_t barHeight(uint32_t count, uint32_t errorCount) {
  if (errorCount == 0 || count == 0) return 0;
  const double h = static_cast<double>(count) / errorCount * chartFullBar;
  // Compared before converting, so a share far above 1 cannot overflow the conversion.
  if (h >= chartFullBar) return chartFullBar;
  return static_cast<int16_t>(h);
}

void noteWeakLetter(WeakLetter& weak, int16_t index, int16_t h) {
  const int16_t percent = static_cast<int16_t>(h / chartUnitsPerPercent);
  if (percent >= minimumWeakPercent && percent > weak.percent) {
    weak.letter = static_cast<int16_t>(index + 1);
    weak.percent = percent;
  }
}

WeakLetter findWeakLetter(const int16_t heights[26]) {
  WeakLetter weak {0, 0};
  for (int16_t i = 0; i < 26; ++i) {
    if (heights[i] > 0) noteWeakLetter(weak, i, heights[i]);
  }
  return weak;
}

int16_t drawBar(const int16_t world[4], int16_t index, int16_t h, int16_t border) {
  const int16_t x = static_cast<int16_t>(world[0] + 33 * index);
  const int16_t base = static_cast<int16_t>(world[1] + 533);
  // The bar stands two display pixels above the base line. A bar lower than that gap is
  // drawn as a flat slab on it: the outline would otherwise turn over on itself and close
  // no top to fill.
  const int16_t d = displayToWorldY(2);
  if (h < d) h = d;
  const int16_t front = static_cast<int16_t>(base - h);
  const int16_t back = static_cast<int16_t>(base - 8 - h);
  int16_t rc = drawRect(x + 120, base - d, x + 140, front, 3);
  if (rc == 0) rc = drawLine(x + 120, front, x + 128, back);
  if (rc == 0) rc = drawLine(x + 128, back, x + 148, back);
  if (rc == 0) rc = drawLine(x + 148, back, x + 148, base - 8 - d);
  if (rc == 0) rc = drawLine(x + 148, base - 8 - d, x + 140, base - d);
  if (rc < 0) return rc;
  // The top and the side are filled from one display pixel above the front face's upper
  // edge: a seed given in world units can round onto that black edge in a low mode and fill
  // nothing.
  const int16_t seedX = worldToDisplayX(x + 127);
  const int16_t seedY = static_cast<int16_t>(worldToDisplayY(front) - 1);
  setWorldMode(0);
  rc = floodFill(seedX, seedY, border);
  setWorldMode(1);
  if (rc < 0) return rc;
  return drawLine(x + 148, back, x + 140, front);
}

int16_t drawErrorChart(AppContext& ctx, const UserRecord& record, uint32_t errorCount,
                       int16_t pageKind, const ChartFonts& fonts, FillStyle* saved,
                       WeakLetter* weak) {
  const int16_t L = ctx.world[0], T = ctx.world[1], R = ctx.world[2];
  setColour(textColour);
  drawLine(L + 100, T + 533, R - 56, T + 533);
  drawLine(L + 100, T + 533, L + 100, T + 233);

  // The vertical caption runs upwards from its point, centred on the axis.
  const char* const vertical = textOf(TextId::chartVertical);
  int16_t rc = useFont(fonts.vertical, faceCaption);
  if (rc == 0) {
    rc = drawText(vertical, worldToDisplayX(L + 15),
                  static_cast<int16_t>(worldToDisplayY(T + 383) + measureText(vertical) / 2));
  }
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  if (release(fonts.vertical) < 0) return -1;

  // Guided says which measure the bars show: the Keys page and the offer go by error rate.
  const char* caption = textOf(isGuided() ? TextId::chartCaptionShares : TextId::chartCaption);
  rc = useFont(fonts.caption, faceCaption);
  if (rc == 0) {
    rc = drawText(caption, static_cast<int16_t>(worldToDisplayX(R / 2) - measureText(caption) / 2),
                  worldToDisplayY(T + 570));
  }
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  if (release(fonts.caption) < 0) return -1;

  rc = useFont(fonts.numbers, faceNumbers);
  if (rc < 0) {
    reportError(moduleExercise, __LINE__, rc);
    return -1;
  }
  const int16_t half = static_cast<int16_t>(fontHeight() / 2);
  for (int16_t i = 0; i <= 10; ++i) {
    char number[8];
    std::snprintf(number, sizeof(number), "%d", 10 * i);
    drawText(number, worldToDisplayX(L + 50),
             static_cast<int16_t>(worldToDisplayY(T + 533 - 30 * i) - half));
    if (i < 10) drawLine(L + 95, T + 233 + 30 * i, L + 105, T + 233 + 30 * i);
  }

  setColour(kitBlack);
  getFillStyle(&saved->pattern, &saved->colour, &saved->transparent);
  setFillStyle(0, barColour, 1);
  int16_t heights[26] = {};
  for (int16_t i = 0; i < 26; ++i) {
    const int16_t x = static_cast<int16_t>(L + 33 * i);
    const auto letter = static_cast<uint8_t>('A' + i);
    drawChar(letter, static_cast<int16_t>(worldToDisplayX(x + 130) - measureChar(letter) / 2),
             worldToDisplayY(T + 540));
    heights[i] = barHeight(record.letterErrors[i], errorCount);
    if (heights[i] == 0) continue;
    rc = drawBar(ctx.world, i, heights[i], 0);
    if (rc < 0) {
      reportError(moduleExercise, __LINE__, rc);
      return -1;
    }
  }
  if (pageKind == pagePractice && weak != nullptr) *weak = findWeakLetter(heights);
  return release(fonts.numbers);
}
