// SPDX-License-Identifier: GPL-3.0-or-later
// The error-frequency chart of the statistics page: one three-dimensional bar per letter,
// its height the letter's share of the page's errors, and the weakest letter among them.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/user_record.h"

// World units per percent on the chart: 100 percent is 300 units.
constexpr int16_t chartUnitsPerPercent = 3;
constexpr int16_t chartFullBar = 300;

// The bar height in world units of `count` letter errors out of `errorCount` errors:
// count / errorCount x 300, truncated, and kept to 0..300 (a damaged record may hold more
// errors on one letter than in all).
int16_t barHeight(uint32_t count, uint32_t errorCount);

// The letter with the largest share of the errors, if it has at least 10 percent.
struct WeakLetter {
  int16_t letter;   // 0 none, 1..26 'A'..'Z'
  int16_t percent;  // its share in whole percent
};
// One step of the search, for letter `index` (0 = 'A') with bar height h; letters are
// visited from 'A' on and a later one must be strictly greater to take over.
void noteWeakLetter(WeakLetter& weak, int16_t index, int16_t h);
// The whole search over the 26 bar heights.
WeakLetter findWeakLetter(const int16_t heights[26]);

// One bar of letter `index` (0 = 'A'), h world units high (1..300), drawn on the standard
// base line: the outlined front face, the outlines of the top and the right side, the fill
// of both with the fill style, and the edge between them. World mode; outlines in the pen
// colour, which must be the fill's border colour `border`.
int16_t drawBar(const int16_t world[4], int16_t index, int16_t h, int16_t border);

// The fonts the chart draws with. Each is released (and its magic cleared) once its last
// text is drawn; the caller releases what is left after a failure.
struct ChartFonts {
  Font* vertical;  // the turned copy of the caption font
  Font* caption;   // the caption font
  Font* numbers;   // the font of the scale and the letters
};
// The fill style in force before the chart changed it.
struct FillStyle {
  int16_t pattern, colour, transparent;
};

// Draws the axes, captions, scale, letters and bars of `letterErrors` over `errorCount`
// errors. Saves the fill style into *saved and leaves its own (and colour 0) in force. On
// a Practice page (pagePractice) *weak receives the weakest letter. 0, or -1 after a reported
// failure.
int16_t drawErrorChart(AppContext& ctx, const UserRecord& record, uint32_t errorCount,
                       int16_t pageKind, const ChartFonts& fonts, FillStyle* saved,
                       WeakLetter* weak);
