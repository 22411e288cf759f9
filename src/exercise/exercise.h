// One exercise from the notice to the restored screen.
#pragma once

#include <cstdint>

#include "app/context.h"

// Outcome: 0 back to the menu, 1/2/3 the same kind again, 6 the reinforcement lesson in
// exerciseFile, -1 failure. A close request while typing abandons the exercise (0); a close
// after its last line counts it first.
int16_t runExercise(const char* fileName, int16_t kind, AppContext& ctx);
