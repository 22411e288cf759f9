// The learner's files saved in the course of a run, not only at its end.
#pragma once

#include "data/user_record.h"

// After an exercise that counts, before the journal records it: "USER.DAT" with `counted`
// (the record as it is once the exercise is added) and the settings as they stand, each
// replaced atomically, so that a crash, a power cut or a closed browser tab later in the run
// loses nothing that was finished. Nothing is written in a read-only folder, or over a file
// the start could not read; a failure says nothing (the save at exit tries again and says it).
void saveAfterExercise(const UserRecord& counted);
