// SPDX-License-Identifier: GPL-3.0-or-later
// Guided: what to do after an exercise, named on the retry question and taken by Enter.
#include <cstdio>
#include <cstring>

#include "app/libraries.h"
#include "exercise/exercise_internal.h"

namespace {

// A key of this exercise stands out when it was typed at least this often, at least this share
// of its keystrokes went wrong, and at least twice the exercise's rate.
constexpr uint32_t outstandingMinimumKeys = 10;
constexpr uint32_t outstandingMinimumPercent = 20;

bool keyStandsOut(const KeyTally& t) {
  uint64_t allKeys = 0, allErrors = 0;
  for (int i = 0; i < keyCharCount; ++i) {
    allKeys += t.expected[i];
    allErrors += t.errors[i];
  }
  if (allErrors == 0) return false;
  for (int i = 0; i < keyCharCount; ++i) {
    const uint64_t n = t.expected[i], e = t.errors[i];
    if (n < outstandingMinimumKeys || e * 100 < n * outstandingMinimumPercent) continue;
    if (e * allKeys >= 2 * allErrors * n) return true;
  }
  return false;
}

// The number in "les012.txt" or "PRAC012.TXT" (any case) after `stem`, 0 when it is not one.
int memberNumber(const char* name, const char* stem) {
  const size_t n = std::strcspn(stem, "%");  // a member pattern's stem: before its number
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    if (c == '\0' || (c | 0x20) != (stem[i] | 0x20)) return 0;
  }
  int number = 0;
  char ext[5] = "";
  if (std::sscanf(name + n, "%3d.%4s", &number, ext) != 2) return 0;
  return number;
}

bool libraryHolds(ResourceLibrary& lib, const char* name) {
  if (useLibrary(lib, 1) < 0) return false;
  LibraryEntry entry{};
  const bool found = findLibraryMember(&lib.handle, name, &entry, 0) == 0;
  return useLibrary(lib, 0) >= 0 && found;
}

}  // namespace

NextStep chooseNextStep(const char* fileName, int16_t kind, int16_t accuracy, uint16_t speed,
                        uint16_t aim, const KeyTally& tally, AppContext& ctx) {
  NextStep step{};
  const ExerciseRow& row = kindRow(kind);
  step.current = static_cast<int16_t>(memberNumber(fileName, row.member));
  const bool passed = accuracy >= 95 && speed >= aim;
  if (!passed) {
    step.kind = keyStandsOut(tally) ? nextWeakKeys : nextAgain;
    return step;
  }
  step.kind = nextMenu;
  if (row.randomPassage) {
    step.kind = nextMember;  // another passage, drawn as the menu draws one
    return step;
  }
  const int number = step.current;
  if (number <= 0 || number >= 999) return step;
  char next[16];
  std::snprintf(next, sizeof next, row.member, number + 1);
  if (!libraryHolds(row.fromLessons ? ctx.libLesson : ctx.libPractice, next)) return step;
  step.kind = nextMember;
  step.number = static_cast<int16_t>(number + 1);
  std::snprintf(step.file, sizeof step.file, "%.12s", next);
  return step;
}
