// SPDX-License-Identifier: GPL-3.0-or-later
// The program's journal where it is not built (the browser, QUILLKEY_JOURNAL off): there is
// none, nothing is recorded and nothing is reported, and every question the program asks of
// it has the answer of a journal without exercises. The Progress pages therefore show no
// figures, and say (journalKept) that the journal is kept by the desktop program.

#include "data/journal.h"

Journal journal;

void openProgramJournal() { journal.readOnly = true; }

void reportJournalProblem() {}

void recordInProgramJournal(const JournalExercise&, const KeyTally*) {}

void closeJournal(Journal& j) { j.db = nullptr; }

void closeProgramJournal() {}

int16_t journalFinishedLessons(Journal&, std::vector<std::string>& members, int) {
  members.clear();
  return 0;
}

int journalFirstUnfinishedLesson(Journal&, const std::vector<std::string>&, int) { return 0; }

bool journalKept() { return false; }

int16_t journalDays(Journal&, int, std::vector<JournalDay>& out) {
  out.clear();
  return 0;
}

int16_t journalFinishedDays(Journal&, int, std::vector<JournalDay>& out) {
  out.clear();
  return 0;
}

int16_t journalRecent(Journal&, int, int, std::vector<JournalExercise>& out, int* total) {
  out.clear();
  if (total != nullptr) *total = 0;
  return 0;
}

int16_t journalKeyStats(Journal&, std::vector<JournalKeyStat>& out) {
  out.clear();
  return 0;
}

int16_t journalMemberBests(Journal&, std::vector<JournalMemberBest>& out) {
  out.clear();
  return 0;
}

int16_t journalTestBests(Journal&, std::vector<JournalMemberBest>& out) {
  out.clear();
  return 0;
}
