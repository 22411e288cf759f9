// The program's journal where it is not built (the browser, QUILLKEY_JOURNAL off): there is
// none, nothing is recorded and nothing is reported, and every question the program asks of
// it has the answer of a journal without exercises. The pages of the program that show the
// journal's figures therefore show none; the page says that the journal is kept by the
// desktop program only.
#include <cstring>

#include "data/journal.h"

Journal journal;

void openProgramJournal() { journal.readOnly = true; }

void reportJournalProblem() {}

void recordInProgramJournal(const JournalExercise&, const KeyTally*) {}

void closeJournal(Journal& j) { j.db = nullptr; }

void clearKeyTally(KeyTally& t) { std::memset(&t, 0, sizeof t); }

int16_t journalFinishedLessons(Journal&, std::vector<std::string>& members) {
  members.clear();
  return 0;
}

int journalFirstUnfinishedLesson(Journal&, const std::vector<std::string>&) { return 0; }
