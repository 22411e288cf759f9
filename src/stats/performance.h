// SPDX-License-Identifier: GPL-3.0-or-later
// The results page of one exercise or of all of them, and the overall statistics screen.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/user_record.h"

// What a results page ended with.
enum PageOutcome : int16_t { pageFailed = -1, pageLeft = 0, pageReinforcement = 6 };

// The text of a typed exercise for the results page's second page (Guided): the body, how
// far it was typed, and per character the first one typed wrongly in its place
// (typedMissing: none was typed there), 0 where it was right.
constexpr uint8_t typedMissing = 1;
struct TypedText {
  const char* body;
  int16_t size;
  int16_t typedUpTo;
  const uint8_t* wrong;
};

// A PageOutcome; pageReinforcement when the learner took the reinforcement lesson (its name
// is in exerciseFile). With `typed` in Guided, the page is left with Enter or Escape only and
// Right or PageDown turn to what was typed.
int16_t showPerformance(int16_t accuracy, int16_t pageKind, AppContext& ctx,
                        const UserRecord& record, const TypedText* typed = nullptr);
// The results page drawn once (the area under the exercise's heading cleared first when
// `clear`); the weakest letter of its chart into *weak. 0, or -1 after a reported failure.
struct WeakLetter;
int16_t drawResultsPage(AppContext& ctx, int16_t accuracy, int16_t pageKind,
                        const UserRecord& record, bool clear, WeakLetter* weak);
// The pages of what was typed: how many, and page `page` (0 the first) drawn over the
// results page's area. 0, or -1.
int16_t typedPageCount(const AppContext& ctx, const TypedText& typed);
int16_t drawTypedPage(AppContext& ctx, const TypedText& typed, int16_t page);
// pageLeft when the learner left the screen, pageFailed after a failure.
int16_t showOverallPerformance(AppContext& ctx);
// The screen backdrop with its "Exit" button and `title` at the top left in the title font.
// 0, or -1 after a reported failure.
int16_t drawTitledBackdrop(AppContext& ctx, const char* title);
