// The results page of one exercise or of all of them, and the overall statistics screen.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "data/user_record.h"

// pageKind 5 after a Lesson or a Test, 6 after a Practice, 7 for the overall page. -1 after a
// failure, 6 when the learner took the reinforcement lesson (its name is in exerciseFile),
// else 0.
int16_t showPerformance(int16_t accuracy, int16_t pageKind, AppContext& ctx,
                        const UserRecord& record);
// 0 when the learner left the screen, -1 after a failure.
int16_t showOverallPerformance(AppContext& ctx);
// The screen backdrop with its "Exit" button and `title` at the top left in the title font.
// 0, or -1 after a reported failure.
int16_t drawTitledBackdrop(AppContext& ctx, const char* title);
