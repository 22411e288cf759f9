// One running program per folder of learner's files: two instances would each save their
// own totals at exit and the later one would drop the other's exercises.
#pragma once

#include <cstdint>
#include <string>

// The lock file in the learner's folder; an advisory lock on it is held for the whole run.
extern const char* const instanceLockName;

// 0 when this process now holds the lock (or the folder allows no lock file at all, when
// there is nothing to protect since nothing can be saved there either); 1 when another
// running instance holds it. A lock left by a crashed instance is no lock: the system drops
// it with the process.
int16_t lockInstance(const std::string& dir);
// Gives the lock up and removes its file; nothing when none is held.
void unlockInstance();

// Start-up's step: takes the lock in dataDirectory(); when another instance holds it, shows
// the error box (-6004, module tp10) and gives -1.
int16_t claimLearnerFiles();
