// SPDX-License-Identifier: GPL-3.0-or-later
// One running program per folder of learner's files: two instances would each save their
// own totals at exit and the later one would drop the other's exercises.
#pragma once

#include <cstdint>
#include <string>

// The lock file in the learner's folder, locked too while it can be made there (so that an
// older program that locks only the file still sees the lock).
extern const char* const instanceLockName;

// What lockInstance found.
enum : int16_t {
  lockHeld = 0,          // this process holds the lock
  lockTaken = 1,         // another running instance holds it
  lockReadOnly = 2,      // held, but the folder cannot be written: nothing can be saved
  lockUnavailable = -1,  // the folder cannot be locked (it cannot be opened): nothing is safe
};

// The lock is on the folder itself, so removing, replacing or redirecting the lock file
// cannot take it from under a running instance; the lock file is opened without following a
// link. A lock left by a crashed instance is no lock: the system drops it with the process.
int16_t lockInstance(const std::string& dir);
// Gives the lock up and removes the lock file this process made; nothing when none is held.
void unlockInstance();

// A lock on any folder (the folder of all learners while one is added, renamed or removed;
// a learner's folder while it is renamed or removed from another learner's run): the
// descriptor to give to unlockFolder, or one of these.
constexpr int folderLockUnavailable = -1;  // it cannot be opened
constexpr int folderLockTaken = -2;        // another process holds it
int lockFolder(const std::string& dir);
void unlockFolder(int fd);

// Start-up's step: takes the lock on dataDirectory(). Another instance there: the error box
// -6004 (module tp10) and -1; a folder that cannot be locked: -6005 and -1; a read-only
// folder: -6006 once (nothing will be saved), learnerFolderReadOnly set, and 0. Before it, when
// the desktop start's folder could not be made: -6007 once (the files stay in the working
// directory), and the start goes on.
int16_t claimLearnerFiles();
// True after claimLearnerFiles found the folder read-only: no file is written.
extern bool learnerFolderReadOnly;
