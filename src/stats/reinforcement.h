// SPDX-License-Identifier: GPL-3.0-or-later
// The offer of a reinforcement lesson for the learner's weakest letter after a Practice.
#pragma once

#include <cstdint>

#include "app/context.h"

// Asks whether to take the reinforcement lesson of `weakestLetter` (1..26 for 'A'..'Z').
// Y puts its name ("CLES001.TXT" for 'A') into exerciseFile and gives pageReinforcement; N
// gives pageLeft. A close request ends the question as N does, exerciseFile unchanged.
int16_t offerReinforcement(AppContext& ctx, int16_t weakestLetter);

// Guided's weakest letter: of the letters typed at least weakKeyMinimumKeystrokes times in the
// journal's newest keystrokes (a letter and its capital together), the one with the highest
// error rate, 1..26; 0 when none has an error or there is no journal.
int16_t weakestLetterByRate();
