// One exercise from the notice to the restored screen.
#pragma once

#include <cstdint>

#include "app/context.h"

// Outcome: 0 back to the menu, 1/2/3 the same kind again, 6 the reinforcement lesson in
// exerciseFile, -1 failure. A close request while typing abandons the exercise (0); a close
// after its last line counts it first.
int16_t runExercise(const char* fileName, int16_t kind, AppContext& ctx);
// The same on a text the program made (a 117-byte header and the body, as a member holds
// it), known as `name` where a member name is asked for.
int16_t runGeneratedExercise(const char* name, const char* text, int16_t size, int16_t kind,
                             AppContext& ctx);
