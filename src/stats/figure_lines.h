// SPDX-License-Identifier: GPL-3.0-or-later
// The six lines of figures under the chart of the statistics page.
#pragma once

#include <cstdint>

#include "data/user_record.h"

struct FigureLines {
  char left[3][64];   // time, keys, errors
  char right[3][64];  // accuracy, speed, aim
};

// The lines of an exercise page (kinds 5 and 6, from `counters`) or of the overall page
// (kind 7, from the totals of `record`); `aim` is the learner's aim in both.
void formatFigureLines(int16_t pageKind, int16_t accuracy, const UserRecord& record,
                       const ExerciseCounters& counters, uint16_t aim, FigureLines* out);
