// The results page of one exercise or of all of them, and the overall statistics screen.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/user_record.h"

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
