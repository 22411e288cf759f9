// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's journal ("JOURNAL.DB" beside "USER.DAT"): every exercise with its date and
// the figures of every printable character typed in it, kept in SQLite. "USER.DAT" stays the
// record of the running totals; the journal is added beside it and is never needed to run.
//
// Failures never stop the program: a journal that cannot be opened or written is reported once
// (journalError) and left alone for the rest of the run. A damaged file is never deleted or
// overwritten, and a file made by a newer program is opened read-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

// ---- errors --------------------------------------------------------------------------------
// The journal cannot be opened, read or written (damaged file, full disk, read-only folder);
// the program goes on without it. Reported under moduleJournal ("journal").
constexpr int16_t journalError = -6030;
// The journal was written by a newer program (its user_version is above journalSchemaVersion):
// it is opened read-only; exercises of this run are not recorded in it.
constexpr int16_t journalNewerError = -6031;

// The schema this program writes. 1: exercises and per-character counts and pairs; 2 adds the
// typing font of each exercise and each character's typing time; 3 gives each exercise an
// identity of its own (two may share a start and a member) and keeps each text's best
// figures in a table of their own; 4 keeps a lesson's best figures by its course.
constexpr int journalSchemaVersion = 4;
// The file's name, in the learner's folder (the folder of "USER.DAT").
constexpr const char* journalFileName = "JOURNAL.DB";

// ---- the open journal ----------------------------------------------------------------------
struct Journal {
  sqlite3* db = nullptr;
  bool readOnly = false;   // newer schema, or opened for reading only
  bool frozen = false;     // opened as JournalAccess::frozen (no side file is made)
  int fileVersion = 0;     // user_version found on opening (0 for a new file)
  // Kept by the program's journal across opening: set by its first failure, after which
  // nothing more is tried or reported in the run.
  bool failed = false;
  bool reported = false;
  int16_t pending = 0;     // the code to report, 0 for none
  int pendingLine = 0;
};

// The program's journal. Opened at start-up when the file exists, made with the first
// exercise recorded otherwise (a run that records nothing leaves no file); closed at exit.
// db is null until then: for the Progress pages that reads as a journal without exercises
// (the queries below answer so), unless `failed`, when it could not be opened.
extern Journal journal;

// Opens (creating when missing) the journal at `path`, migrating an older schema forward in
// one transaction. 0; journalNewerError when it was opened read-only because it is newer;
// journalError when it cannot be used (then j.db is null). A file that is not a journal, or
// is damaged, is left exactly as it was. `readOnly` opens an existing file without writing
// anything: a missing file, or one of an older schema (which cannot be brought forward so), is
// then journalError.
// Leaves `failed` and `reported` as they were.
int16_t openJournal(Journal& j, const std::string& path, bool readOnly = false);
// The same with the file opened frozen: read-only, and read as it stands with no side file, for
// a journal in a folder nobody may write (nothing can change it while it is open).
enum class JournalAccess { readWrite, readOnly, frozen };
int16_t openJournalAs(Journal& j, const std::string& path, JournalAccess access);
// Closes; the side files (-wal, -shm) go with it wherever SQLite can remove them.
void closeJournal(Journal& j);
// The path of "JOURNAL.DB" in the learner's folder, as the program finds that folder (where a
// link there leads, when it leads to something).
std::string defaultJournalPath();

// ---- what is collected while typing --------------------------------------------------------
// Every printable character of code page 437, the space included: codes 32 .. 255 (127, no
// character, is never counted). The rows are keyed by the code, so a journal of the days
// when only 32 .. 126 were counted reads as it is.
constexpr int keyFirstChar = 32;
constexpr int keyCharCount = 224;
inline int keyIndex(uint8_t ch) { return ch >= 32 && ch != 127 ? ch - keyFirstChar : -1; }

// Per character expected in one exercise. Filled in memory by the typing loop (a few array
// increments per key); written with the exercise.
struct KeyTally {
  uint32_t expected[keyCharCount];  // times it was the character to type
  uint32_t errors[keyCharCount];    // times it was typed wrong (or left untyped)
  uint32_t msTotal[keyCharCount];   // milliseconds from the previous counted key, typed right
  uint32_t msCount[keyCharCount];   // keys those milliseconds are summed over
  uint16_t instead[keyCharCount][keyCharCount];  // [expected][typed]: what was typed instead
};
void clearKeyTally(KeyTally& t);
// One expectation of `expected`; typed is the character typed for it (0: none). A typed
// character other than the expected one is an error and a pair.
inline void tallyKey(KeyTally& t, uint8_t expected, uint8_t typed) {
  const int e = keyIndex(expected);
  if (e < 0) return;
  ++t.expected[e];
  if (typed == expected) return;
  ++t.errors[e];
  const int i = keyIndex(typed);
  if (i >= 0 && t.instead[e][i] != 0xFFFF) ++t.instead[e][i];
}
// `ch` typed right, `ms` milliseconds after the previous counted key.
inline void timeKey(KeyTally& t, uint8_t ch, uint32_t ms) {
  const int e = keyIndex(ch);
  if (e < 0) return;
  t.msTotal[e] += ms;
  ++t.msCount[e];
}

// ---- one exercise --------------------------------------------------------------------------
// Exercise kinds as the program numbers them: 1 Lesson, 2 Practice, 3 Test.
struct JournalExercise {
  int64_t id = 0;          // row id once read back; ignored when recording
  std::string identity;    // unique in the journal; "" when recording gives it a new one
  std::string started;     // UTC, ISO 8601 with milliseconds: "2026-03-01T09:30:00.000Z"
  std::string ended;
  int kind = 0;
  std::string member;      // the text's member name, e.g. "les001.txt"
  std::string title;
  int volume = 0;          // the practice volume number; a lesson's course (courseNumber)
  int typeMode = 0;        // 0 Normal, 1 Drill
  std::string typingFont;  // member name, "" for the system font
  uint32_t seconds = 0;    // the exercise clock, whole seconds
  uint32_t keys = 0;
  uint32_t errors = 0;
  int speedWpm = 0;        // as the results page shows it
  int accuracy = 0;        // percent, as the results page shows it
  int aimBefore = 0;
  int aimAfter = 0;
  bool finished = false;   // typed to the end; false when left with Escape, Exit or a close
};

// Milliseconds since the Unix epoch as "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC).
std::string isoUtc(int64_t epochMs);

// Writes the exercise and its per-character rows in one transaction (an exercise whose identity
// is already in the journal is left as it is; one without an identity gets a new one, so a
// live exercise is always kept). 0, or journalError (nothing of the exercise is kept; `busy`,
// when given, is set when only another writer holding the file stood in the way). `tally` may
// be null.
int16_t recordExercise(Journal& j, const JournalExercise& e, const KeyTally* tally,
                       bool* busy = nullptr);

// The program's way, at start-up: opens "JOURNAL.DB" of the learner's folder when it exists
// (frozen when the folder is read-only: the start has said that nothing is saved, so nothing
// is recorded either).
// A file that cannot be used, or a newer one, is kept to be reported once by
// reportJournalProblem (reportError, module "journal"); the run goes on without recording.
void openProgramJournal();
// Shows what openProgramJournal found wrong, once a run (main calls it over its main screen).
void reportJournalProblem();
// Records into `journal`, making the file when there is none yet. The first failure is
// reported once, after which the journal is left alone for the run (a journal this run made
// is then removed, side files and all). An exercise the journal cannot take at once (another
// program is writing it) is kept, and written with the next one or by closeProgramJournal:
// the exercise's end never waits for it. Never touches "USER.DAT".
void recordInProgramJournal(const JournalExercise& e, const KeyTally* tally);
// At exit: writes what still waits (waiting up to 2 s for the other writer; said once when it
// cannot), then closes the journal.
void closeProgramJournal();
// The page's Export and Import: exportJournalCsv and importJournalCsv on the program's own
// journal, made when there is none yet (an export of none gives the two files with their
// headers only). 0 or a negative code with `message` saying why.
int16_t exportProgramJournal(const std::string& dir, std::string& message);
int16_t importIntoProgramJournal(const std::string& dir, int& added, std::string& message);

// Whether this program keeps a journal at all: the browser's has none (the desktop program
// keeps it), and its Progress pages say so in place of the promise of figures to come.
bool journalKept();

// ---- queries for the Progress pages --------------------------------------------------------
// Each returns 0 or journalError; results are cleared first. A journal with no file yet (db
// null, not failed) answers as one without exercises. Days are the learner's local calendar
// days.

struct JournalDay {
  std::string date;      // "YYYY-MM-DD", local
  int exercises = 0;
  uint32_t seconds = 0;  // minutes practised = seconds / 60
  uint32_t keys = 0;
  uint32_t errors = 0;
  double wpm = 0;        // wordsPerMinute (data/figures.h) of the day's keys, errors, seconds
  int accuracy = 0;      // accuracyPercent(keys, errors)
};
// The last `maxDays` days on which the learner typed (with at least one second on the clock),
// oldest first.
int16_t journalDays(Journal& j, int maxDays, std::vector<JournalDay>& out);
// The same over the exercises typed to their end (one left early is in journalRecent only).
int16_t journalFinishedDays(Journal& j, int maxDays, std::vector<JournalDay>& out);

// Exercises newest first: `count` of them from `offset` on. total (when not null) gets how many
// there are in all.
int16_t journalRecent(Journal& j, int offset, int count, std::vector<JournalExercise>& out,
                      int* total = nullptr);

struct JournalKeyStat {
  uint8_t ch = 0;          // 32 .. 255
  uint32_t keystrokes = 0; // expectations counted (the newest exercises up to 1,000 of them)
  uint32_t errors = 0;
  double errorRate = 0;    // errors / keystrokes, 0 .. 1
  double averageMs = 0;    // over every timed key of it in the journal, 0 when none
  uint8_t typedInstead = 0;  // the character most often typed instead, 0 when never
};
// Every character that has been expected: the error rate over its newest exercises until they
// hold 1,000 keystrokes of it. Ordered by character code.
int16_t journalKeyStats(Journal& j, std::vector<JournalKeyStat>& out);
// The `n` weakest characters: highest error rate first (ties: more errors, then lower code),
// only characters with at least one error.
int16_t journalWeakestKeys(Journal& j, int n, std::vector<JournalKeyStat>& out);

struct JournalMemberBest {
  int kind = 0;
  int volume = 0;          // the volume; a lesson's course (0 the hand-written one)
  std::string member;
  std::string title;       // of its newest row
  int bestWpm = 0;         // over finished exercises
  int bestAccuracy = 0;
  bool finished = false;   // finished at least once
  int times = 0;           // rows in all, left ones included
};
// Per lesson and per practice passage (kinds 1 and 2), ordered by kind, volume, member; a
// lesson's volume is its course's number (0 the hand-written course, data/courses.h).
int16_t journalMemberBests(Journal& j, std::vector<JournalMemberBest>& out);
// The same for the Tests (kind 3), per volume and passage, the member in capitals.
int16_t journalTestBests(Journal& j, std::vector<JournalMemberBest>& out);
// The lesson members of a course finished at least once.
int16_t journalFinishedLessons(Journal& j, std::vector<std::string>& members, int course = 0);
// The index in `lessons` (the course in order) of the first lesson not yet finished; `count`
// when every one is; -1 after a failure.
int journalFirstUnfinishedLesson(Journal& j, const std::vector<std::string>& lessons,
                                 int course = 0);

// ---- export and import (quillkey-journal) --------------------------------------------------
// Writes exercises.csv and keys.csv into `dir` (RFC 4180, UTF-8, a header line). 0 or a
// negative code; `message` says what failed.
int16_t exportJournalCsv(Journal& j, const std::string& dir, std::string& message);
// Both files are read a row at a time; each is taken only when it is a regular file of at most
// journalCsvMaxBytes. The folder is made when it is not there (its parent must be).
//
// Merges such files into the journal: both are checked whole first (a bad row adds nothing),
// then the exercises go in with their key rows in transactions of a few hundred, so that the
// program can record between them. An exercise whose identity is already there is skipped with
// its key rows (files without the identity column give each exercise its start and member as
// one). added gets the number of exercises added. 0 or a negative code; `message` says what
// failed (file and line).
int16_t importJournalCsv(Journal& j, const std::string& dir, int& added, std::string& message);
constexpr long long journalCsvMaxBytes = 1LL << 32;  // 4 GiB: about three million exercises

struct JournalTotals {
  int exercises = 0, finished = 0;
  uint64_t seconds = 0, keys = 0, errors = 0;  // a journal's totals pass 2^32 keys
};
// Every exercise in all (total) and per local day of the last `days` calendar days up to the
// day of nowMs (milliseconds since the epoch), oldest first (a day without exercises has zero
// figures).
int16_t journalTotals(Journal& j, int64_t nowMs, int days, JournalTotals& total,
                      std::vector<std::pair<std::string, JournalTotals>>& perDay);
