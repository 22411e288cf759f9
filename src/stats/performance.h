// SPDX-License-Identifier: GPL-3.0-or-later
// The results page of one exercise or of all of them, and the overall statistics screen.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/user_record.h"

// The results pages: after a Lesson or a Test, after a Practice (with the reinforcement
// offer), and the overall page.
enum PageKind : int16_t { pageExercise = 5, pagePractice = 6, pageOverall = 7 };
// What a results page ended with.
enum PageOutcome : int16_t { pageFailed = -1, pageLeft = 0, pageReinforcement = 6 };

// A PageOutcome; pageReinforcement when the learner took the reinforcement lesson (its name
// is in exerciseFile).
int16_t showPerformance(int16_t accuracy, int16_t pageKind, AppContext& ctx,
                        const UserRecord& record);
// pageLeft when the learner left the screen, pageFailed after a failure.
int16_t showOverallPerformance(AppContext& ctx);
// The screen backdrop with its "Exit" button and `title` at the top left in the title font.
// 0, or -1 after a reported failure.
int16_t drawTitledBackdrop(AppContext& ctx, const char* title);
