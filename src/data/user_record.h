// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's statistics ("USER.DAT", 124 bytes), and the counters of the exercise in hand.
#pragma once

#include <cstdint>

// The file layout, little-endian with no padding: tag 0, aimWpm 4, letterErrors 6,
// averageWpm 110, totalSeconds 112, totalKeys 116, totalErrors 120. The struct is read and
// written field by field.
struct UserRecord {
  char tag[4];                // "USR" and a zero byte, set at every save
  uint16_t aimWpm;            // never below minimumAim after reading
  uint32_t letterErrors[26];  // 'A' .. 'Z'
  int16_t averageWpm;
  uint32_t totalSeconds;
  uint32_t totalKeys;
  uint32_t totalErrors;
};
constexpr int userRecordFileSize = 124;
constexpr uint16_t minimumAim = 15;

// The one statistics record of the run.
extern UserRecord userRecord;

struct ExerciseCounters {
  uint32_t elapsed;    // whole seconds of the exercise clock
  uint16_t speedWpm;   // the last speed the status panel computed
  uint32_t errorCount;
  uint32_t keyCount;
};
// The counters of the current exercise, one instance for the run.
extern ExerciseCounters exerciseCounters;

// Fills userRecord from the file (a missing or short file is no failure): 0, or -1 after a
// reported failure (-6003, module tp20) when a file is there but cannot be opened or read (a
// directory, no permission, not a regular file). A name without a folder is looked up in
// dataDirectory(), whatever its case on disk; the file is only read.
int16_t readUserRecord(const char* fileName);
// 0, or -1 after a reported failure (-6003, module tp20). Sets the tag, then replaces the
// file atomically (a failure leaves the old one whole) under the name given.
int16_t writeUserRecord(const char* fileName);
// The same for `record`, saying nothing: 0 or a negative errno.
int writeUserRecordQuietly(const char* fileName, const UserRecord& record);
// Adds one finished exercise (its letter tallies and counters) to `record`.
void accumulateExercise(UserRecord& record, const UserRecord& tallies,
                        const ExerciseCounters& counters);
// The 124 file bytes of a record and back (pure; used by the reader, writer and tests).
void encodeUserRecord(const UserRecord& record, uint8_t out[userRecordFileSize]);
// The decoder takes the first `count` bytes (at most 124) and zeros for the rest; it applies
// no rule of its own (the reader raises a low aim).
void decodeUserRecord(const uint8_t* bytes, int count, UserRecord& record);

// False after readUserRecord found a "USER.DAT" that it could not open or read through (a
// missing or short file is not that). Such a file must not be replaced at exit: the learner's
// statistics are still in it.
extern bool userRecordReadable;
