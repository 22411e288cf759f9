// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's file and queries: recording, the Progress queries, a version-1 file migrated,
// a newer or damaged file left as it is, CSV export and import, and a write killed at every
// call it makes to the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "data/figures.h"
#include "data/journal.h"
#include "data/journal_sql.h"
#include "support/fixtures.h"
#include "support/shell_replay.h"

namespace {

std::string slurp(const std::string& path) { return shell::readText(path); }

// A SQL script run on a new file, as an older (or newer) program left it.
void makeFile(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

int64_t count(Journal& j, const char* sql) {
  sqlite3_stmt* s = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(j.db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return n;
}

JournalExercise exercise(const std::string& started, const char* member, int kind, bool finished,
                         uint32_t seconds, uint32_t keys, uint32_t errors, int wpm) {
  JournalExercise e;
  e.started = started;
  e.ended = started;
  e.kind = kind;
  e.member = member;
  e.title = std::string("Title of ") + member;
  e.seconds = seconds;
  e.keys = keys;
  e.errors = errors;
  e.speedWpm = wpm;
  e.accuracy = 100 - static_cast<int>(keys == 0 ? 0 : errors * 100 / keys);
  e.aimBefore = 15;
  e.aimAfter = finished && wpm > 15 ? wpm + 2 : 15;
  e.finished = finished;
  return e;
}

// `n` keystrokes of `ch` with `errors` of them typed as `instead`, each right one 200 ms.
void typed(KeyTally& t, char ch, int n, int errors, char instead) {
  for (int i = 0; i < n; ++i) {
    const bool wrong = i < errors;
    tallyKey(t, static_cast<uint8_t>(ch), static_cast<uint8_t>(wrong ? instead : ch));
    if (!wrong) timeKey(t, static_cast<uint8_t>(ch), 200);
  }
}

// A journal opened for reading: its rows read, a new exercise refused, the file unchanged
// after it is closed.
void expectReadNotWritten(Journal& j, const std::string& path, const std::string& bytes,
                          size_t rows) {
  EXPECT_TRUE(j.readOnly);
  std::vector<JournalExercise> recent;
  EXPECT_EQ(journalRecent(j, 0, 10, recent), 0);
  EXPECT_EQ(recent.size(), rows);
  EXPECT_EQ(recordExercise(j, exercise("2026-03-09T09:00:00.000Z", "les009.txt", 1, true, 10, 10, 0, 12), nullptr),
            journalError);
  closeJournal(j);
  EXPECT_EQ(slurp(path), bytes);
}

struct OpenJournal {
  fixtures::TempDir dir;
  Journal j;
  std::string path = dir.file("JOURNAL.DB");
  OpenJournal() { EXPECT_EQ(openJournal(j, path), 0); }
  ~OpenJournal() { closeJournal(j); }
};

}  // namespace

TEST(DataJournal, RecordedExercisesAnswerTheProgressQueries) {
  // The days are local calendar days: the test's are those of UTC, wherever it runs.
  setenv("TZ", "UTC", 1);
  tzset();
  OpenJournal o;
  Journal& j = o.j;
  EXPECT_EQ(j.fileVersion, 0);
  // Two days; a Test, a left Practice, and a lesson finished on the second try.
  KeyTally t;
  clearKeyTally(t);
  typed(t, 'a', 50, 5, 'x');
  typed(t, '1', 10, 4, '2');
  typed(t, ';', 10, 1, 'l');
  typed(t, 's', 40, 0, 's');
  ASSERT_EQ(recordExercise(j, exercise("2026-03-01T09:30:00.000Z", "les001.txt", 1, false, 30, 100, 20, 10), &t), 0);
  ASSERT_EQ(recordExercise(j, exercise("2026-03-01T09:40:00.000Z", "les001.txt", 1, true, 60, 300, 10, 25), &t), 0);
  ASSERT_EQ(recordExercise(j, exercise("2026-03-02T10:00:00.000Z", "PRAC001.TXT", 2, false, 120, 500, 10, 40), nullptr), 0);
  JournalExercise test = exercise("2026-03-02T11:00:00.000Z", "TEST01.TXT", 3, true, 60, 400, 0, 60);
  test.identity = "an imported test";
  ASSERT_EQ(recordExercise(j, test, nullptr), 0);
  // The same identity again is the same exercise: kept once.
  JournalExercise again = exercise("2026-03-02T11:00:00.000Z", "TEST01.TXT", 3, true, 1, 1, 1, 1);
  again.identity = test.identity;
  ASSERT_EQ(recordExercise(j, again, nullptr), 0);
  EXPECT_EQ(count(j, "SELECT COUNT(*) FROM exercise"), 4);

  std::vector<JournalDay> days;
  ASSERT_EQ(journalDays(j, 30, days), 0);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].date, "2026-03-01");
  EXPECT_EQ(days[0].exercises, 2);
  EXPECT_EQ(days[0].seconds, 90u);
  EXPECT_EQ(days[0].keys, 400u);
  EXPECT_EQ(days[0].errors, 30u);
  EXPECT_DOUBLE_EQ(days[0].wpm, 49);  // (400 - 30) / 5 words in 1.5 minutes
  EXPECT_EQ(days[0].accuracy, accuracyPercent(400, 30));
  EXPECT_EQ(days[1].date, "2026-03-02");
  ASSERT_EQ(journalDays(j, 1, days), 0);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].date, "2026-03-02");  // the newest days, oldest first

  std::vector<JournalExercise> recent;
  int total = 0;
  ASSERT_EQ(journalRecent(j, 1, 2, recent, &total), 0);
  EXPECT_EQ(total, 4);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].member, "PRAC001.TXT");
  EXPECT_FALSE(recent[0].finished);
  EXPECT_EQ(recent[1].started, "2026-03-01T09:40:00.000Z");
  EXPECT_EQ(recent[1].speedWpm, 25);

  std::vector<JournalKeyStat> keys;
  ASSERT_EQ(journalKeyStats(j, keys), 0);
  ASSERT_EQ(keys.size(), 4u);  // by code: '1' ';' 'a' 's'
  EXPECT_EQ(keys[0].ch, '1');
  EXPECT_EQ(keys[0].keystrokes, 20u);
  EXPECT_EQ(keys[0].errors, 8u);
  EXPECT_EQ(keys[0].typedInstead, '2');
  EXPECT_DOUBLE_EQ(keys[0].averageMs, 200);
  EXPECT_EQ(keys[2].ch, 'a');
  EXPECT_DOUBLE_EQ(keys[2].errorRate, 0.1);
  EXPECT_EQ(keys[2].typedInstead, 'x');
  std::vector<JournalKeyStat> weak;
  ASSERT_EQ(journalWeakestKeys(j, 2, weak), 0);
  ASSERT_EQ(weak.size(), 2u);
  EXPECT_EQ(weak[0].ch, '1');  // 40 %
  EXPECT_EQ(weak[1].ch, 'a');  // 10 %, beside ';' at 10 % with fewer errors
  ASSERT_EQ(journalWeakestKeys(j, 10, weak), 0);
  EXPECT_EQ(weak.size(), 3u);  // 's' was never wrong

  std::vector<JournalMemberBest> best;
  ASSERT_EQ(journalMemberBests(j, best), 0);
  ASSERT_EQ(best.size(), 2u);  // lessons and practices only
  EXPECT_EQ(best[0].member, "les001.txt");
  EXPECT_TRUE(best[0].finished);
  EXPECT_EQ(best[0].bestWpm, 25);  // the left try does not count
  EXPECT_EQ(best[0].times, 2);
  EXPECT_EQ(best[1].member, "PRAC001.TXT");
  EXPECT_FALSE(best[1].finished);
  EXPECT_EQ(journalFirstUnfinishedLesson(j, {"LES001.TXT", "les002.txt"}), 1);
  EXPECT_EQ(journalFirstUnfinishedLesson(j, {"les001.txt"}), 1);
  std::vector<std::string> finished;
  ASSERT_EQ(journalFinishedLessons(j, finished), 0);
  EXPECT_EQ(finished, std::vector<std::string>{"les001.txt"});

  JournalTotals all;
  std::vector<std::pair<std::string, JournalTotals>> perDay;
  // Noon of 2026-03-03 UTC: the last three days are the 1st (2), the 2nd (2) and the 3rd (0).
  ASSERT_EQ(journalTotals(j, 1772539200000, 3, all, perDay), 0);
  EXPECT_EQ(all.exercises, 4);
  EXPECT_EQ(all.finished, 2);
  EXPECT_EQ(all.keys, 1300u);
  ASSERT_EQ(perDay.size(), 3u);
  EXPECT_EQ(perDay[0].first, "2026-03-01");
  EXPECT_EQ(perDay[0].second.exercises, 2);
  EXPECT_EQ(perDay[1].second.seconds, 180u);
  EXPECT_EQ(perDay[2].first, "2026-03-03");
  EXPECT_EQ(perDay[2].second.exercises, 0);
}

// A key's error rate is over its newest 1,000 keystrokes: old mistakes fade out.
TEST(DataJournal, KeyErrorRateIsOverTheNewestThousandKeystrokes) {
  OpenJournal o;
  KeyTally bad, good;
  clearKeyTally(bad);
  clearKeyTally(good);
  typed(bad, 'e', 500, 250, 'r');
  typed(good, 'e', 500, 5, 'w');
  ASSERT_EQ(recordExercise(o.j, exercise("2026-01-01T10:00:00.000Z", "les001.txt", 1, true, 60, 500, 250, 10), &bad), 0);
  for (int day = 2; day <= 3; ++day) {
    const std::string at = "2026-01-0" + std::to_string(day) + "T10:00:00.000Z";
    ASSERT_EQ(recordExercise(o.j, exercise(at, "les001.txt", 1, true, 60, 500, 5, 40), &good), 0);
  }
  std::vector<JournalKeyStat> keys;
  ASSERT_EQ(journalKeyStats(o.j, keys), 0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].keystrokes, 1000u);
  EXPECT_EQ(keys[0].errors, 10u);
  EXPECT_EQ(keys[0].typedInstead, 'w');
}

// The program's journal before its file is made has no exercises; after a failure it says so.
TEST(DataJournal, AJournalNotMadeYetIsEmptyAndAFailedOneIsAFailure) {
  Journal none;
  std::vector<JournalDay> days(3);
  std::vector<JournalExercise> recent(2);
  std::vector<JournalKeyStat> keys(1);
  std::vector<JournalMemberBest> best(1);
  int total = 9;
  EXPECT_EQ(journalDays(none, 30, days), 0);
  EXPECT_EQ(journalRecent(none, 0, 10, recent, &total), 0);
  EXPECT_EQ(journalWeakestKeys(none, 5, keys), 0);
  EXPECT_EQ(journalMemberBests(none, best), 0);
  EXPECT_TRUE(days.empty() && recent.empty() && keys.empty() && best.empty());
  EXPECT_EQ(total, 0);
  EXPECT_EQ(journalFirstUnfinishedLesson(none, {"les001.txt"}), 0);
  none.failed = true;
  EXPECT_EQ(journalDays(none, 30, days), journalError);
  EXPECT_EQ(journalKeyStats(none, keys), journalError);
  EXPECT_EQ(journalFirstUnfinishedLesson(none, {"les001.txt"}), -1);
}

// A FIFO, a device or a folder at the journal's name is refused at once in every access (a
// FIFO would hold the open for ever: another learner's journal is opened for the question of
// who is typing).
TEST(DataJournal, OnlyARegularFileIsOpened) {
  fixtures::TempDir dir;
  const std::string fifo = dir.file("FIFO.DB"), zero = dir.file("ZERO.DB");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& path : {fifo, zero, dir.path}) {
    for (JournalAccess a :
         {JournalAccess::readWrite, JournalAccess::readOnly, JournalAccess::frozen}) {
      Journal j;
      EXPECT_EQ(openJournalAs(j, path, a), journalError) << path;
      EXPECT_EQ(j.db, nullptr);
    }
  }
  Journal made;
  EXPECT_EQ(openJournalAs(made, dir.file("NEW.DB"), JournalAccess::readWrite), 0);
  closeJournal(made);
}

TEST(DataJournal, AVersionOneFileMigratesAndKeepsItsRows) {
  fixtures::TempDir dir;
  const std::string path = dir.file("JOURNAL.DB");
  makeFile(path, slurp(std::string(QK_SOURCE_DIR) + "/tests/data/journal_v1.sql"));
  Journal j;
  ASSERT_EQ(openJournal(j, path), 0);
  EXPECT_EQ(j.fileVersion, 1);
  EXPECT_EQ(count(j, "PRAGMA user_version"), journalSchemaVersion);
  std::vector<JournalExercise> recent;
  ASSERT_EQ(journalRecent(j, 0, 10, recent), 0);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].title, "Harbour Walk");
  EXPECT_EQ(recent[1].typingFont, "");
  std::vector<JournalKeyStat> keys;
  ASSERT_EQ(journalKeyStats(j, keys), 0);
  ASSERT_EQ(keys.size(), 3u);  // ';' 'a' 's'
  EXPECT_EQ(keys[1].keystrokes, 60u);
  EXPECT_EQ(keys[1].errors, 3u);
  EXPECT_EQ(keys[0].typedInstead, 'l');
  EXPECT_EQ(keys[1].averageMs, 0);  // the first schema kept no times
  // And it takes new exercises in the new schema.
  KeyTally t;
  clearKeyTally(t);
  typed(t, 'a', 10, 0, 'a');
  ASSERT_EQ(recordExercise(j, exercise("2026-03-01T09:00:00.000Z", "les002.txt", 1, true, 10, 10, 0, 12), &t), 0);
  ASSERT_EQ(journalKeyStats(j, keys), 0);
  EXPECT_DOUBLE_EQ(keys[1].averageMs, 200);
  // The best figures of the old rows came with the migration; the new row adds its own.
  std::vector<JournalMemberBest> bests;
  ASSERT_EQ(journalMemberBests(j, bests), 0);
  EXPECT_EQ(static_cast<int64_t>(bests.size()),
            count(j, "SELECT COUNT(DISTINCT kind || member) FROM exercise WHERE kind IN (1, 2)"));
  closeJournal(j);
}

// A lesson's row names its course in its volume field (0 or an early version's practice volume:
// the hand-written course). Its ticks are its course's, also in a file whose best figures a
// schema-3 program kept as one course.
TEST(DataJournal, ALessonIsFinishedInItsOwnCourseOnly) {
  fixtures::TempDir dir;
  const std::string path = dir.file("JOURNAL.DB");
  Journal j;
  ASSERT_EQ(openJournal(j, path), 0);
  JournalExercise generated =
      exercise("2026-03-01T09:00:00.000Z", "les001.txt", 1, true, 60, 100, 2, 20);
  generated.volume = 102;
  JournalExercise early =
      exercise("2026-03-01T09:05:00.000Z", "les002.txt", 1, true, 60, 100, 2, 20);
  early.volume = 1;
  ASSERT_EQ(recordExercise(j, generated, nullptr), 0);
  ASSERT_EQ(recordExercise(j, early, nullptr), 0);
  closeJournal(j);
  makeFile(path, "UPDATE member_best SET volume = 0 WHERE kind = 1; PRAGMA user_version = 3;");

  ASSERT_EQ(openJournal(j, path), 0);
  EXPECT_EQ(j.fileVersion, 3);
  const std::vector<std::string> lessons = {"LES001.TXT", "LES002.TXT"};
  std::vector<std::string> done;
  ASSERT_EQ(journalFinishedLessons(j, done, 102), 0);
  EXPECT_EQ(done, std::vector<std::string>{"les001.txt"});
  ASSERT_EQ(journalFinishedLessons(j, done, 0), 0);
  EXPECT_EQ(done, std::vector<std::string>{"les002.txt"});
  EXPECT_EQ(journalFirstUnfinishedLesson(j, lessons, 0), 0);
  EXPECT_EQ(journalFirstUnfinishedLesson(j, lessons, 102), 1);
  // A new row goes to its course as it is added.
  generated.started = "2026-03-02T09:00:00.000Z";
  generated.volume = 104;
  ASSERT_EQ(recordExercise(j, generated, nullptr), 0);
  ASSERT_EQ(journalFinishedLessons(j, done, 104), 0);
  EXPECT_EQ(done, std::vector<std::string>{"les001.txt"});
  EXPECT_EQ(journalFirstUnfinishedLesson(j, lessons, 0), 0);
  closeJournal(j);
}

// A file from a newer program is read, never written; a damaged one or one that is no
// database is refused and left byte for byte as it was.
TEST(DataJournal, NewerOrDamagedFilesAreLeftAsTheyAre) {
  fixtures::TempDir dir;
  const std::string newer = dir.file("newer.db");
  makeFile(newer, slurp(std::string(QK_SOURCE_DIR) + "/tests/data/journal_v1.sql") +
                      "ALTER TABLE exercise ADD COLUMN typing_font TEXT NOT NULL DEFAULT '';"
                      "ALTER TABLE key_stat ADD COLUMN ms_total INTEGER NOT NULL DEFAULT 0;"
                      "ALTER TABLE key_stat ADD COLUMN ms_count INTEGER NOT NULL DEFAULT 0;"
                      "ALTER TABLE key_stat ADD COLUMN started TEXT NOT NULL DEFAULT '';"
                      "PRAGMA user_version = 9;");
  const std::string newerBytes = slurp(newer);
  Journal j;
  ASSERT_EQ(openJournal(j, newer), journalNewerError);
  EXPECT_EQ(j.fileVersion, 9);
  expectReadNotWritten(j, newer, newerBytes, 2);

  std::string sqliteHeader = "SQLite format 3";
  sqliteHeader.push_back('\0');
  const std::string damaged[] = {
      "These are the learner's notes, not a database.\n",
      sqliteHeader + std::string(4080, '\x5A'),  // the header, then garbage
  };
  for (const std::string& bytes : damaged) {
    const std::string path = dir.file("JOURNAL.DB");
    fixtures::writeFile(path, fixtures::bytesOf(bytes));
    Journal d;
    EXPECT_EQ(openJournal(d, path), journalError);
    EXPECT_EQ(d.db, nullptr);
    EXPECT_EQ(recordExercise(d, exercise("2026-03-01T09:00:00.000Z", "les002.txt", 1, true, 10, 10, 0, 12), nullptr),
              journalError);
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

// Frozen, as in a read-only folder: read with no side file made, and nothing written. A name
// with the characters an SQLite URI gives a meaning to still names the file.
TEST(DataJournal, AFrozenJournalIsReadWithoutSideFiles) {
  fixtures::TempDir dir;
  const std::string path = dir.file("a %3F?#b.db");
  {
    Journal j;
    ASSERT_EQ(openJournal(j, path), 0);
    ASSERT_EQ(recordExercise(j, exercise("2026-03-01T09:00:00.000Z", "les001.txt", 1, true, 10, 10, 0, 12), nullptr), 0);
    closeJournal(j);
  }
  const std::string bytes = slurp(path);
  Journal j;
  ASSERT_EQ(openJournalAs(j, path, JournalAccess::frozen), 0);
  expectReadNotWritten(j, path, bytes, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1);
}

// Export, import into an empty journal, export again: the same bytes. A second import adds
// nothing; fields with commas, quotes and blanks survive.
TEST(DataJournal, ExportImportExportGivesTheSameFiles) {
  OpenJournal a;
  KeyTally t;
  clearKeyTally(t);
  typed(t, ',', 12, 3, '.');
  typed(t, '"', 7, 2, '\'');
  typed(t, ' ', 30, 1, 'x');
  typed(t, static_cast<char>(0x84), 4, 1, 'a');  // a umlaut (code page 437), in UTF-8
  JournalExercise odd = exercise("2026-03-01T09:30:00.000Z", "PRAC002.TXT", 2, true, 90, 49, 6, 22);
  odd.title = " Quotes \"and\", commas";
  odd.typingFont = "FONT012.GFT";
  odd.volume = 3;
  ASSERT_EQ(recordExercise(a.j, odd, &t), 0);
  ASSERT_EQ(recordExercise(a.j, exercise("2026-03-02T09:30:00.000Z", "les001.txt", 1, false, 5, 9, 1, 3), &t), 0);
  fixtures::TempDir first, second;
  std::string message;
  ASSERT_EQ(exportJournalCsv(a.j, first.path, message), 0) << message;
  const std::string exercises = slurp(first.file("exercises.csv"));
  EXPECT_EQ(exercises.substr(0, exercises.find("\r\n")),
            "started,ended,kind,member,title,volume,type_mode,typing_font,seconds,keys,errors,"
            "speed_wpm,accuracy,aim_before,aim_after,finished,identity");
  EXPECT_NE(exercises.find(",\" Quotes \"\"and\"\", commas\",3,0,FONT012.GFT,90,49,6,22,"), std::string::npos)
      << exercises;
  EXPECT_NE(slurp(first.file("keys.csv")).find("\r\n2026-03-01T09:30:00.000Z,PRAC002.TXT,\",\",44,12,3,1800,9,46:3,"),
            std::string::npos)
      << slurp(first.file("keys.csv"));

  OpenJournal b;
  int added = 0;
  ASSERT_EQ(importJournalCsv(b.j, first.path, added, message), 0) << message;
  EXPECT_EQ(added, 2);
  ASSERT_EQ(importJournalCsv(b.j, first.path, added, message), 0) << message;
  EXPECT_EQ(added, 0);
  EXPECT_NE(slurp(first.file("keys.csv")).find(",PRAC002.TXT,\xC3\xA4,132,4,1,"), std::string::npos)
      << slurp(first.file("keys.csv"));
  EXPECT_EQ(count(b.j, "SELECT COUNT(*) FROM key_stat"), 8);
  ASSERT_EQ(exportJournalCsv(b.j, second.path, message), 0) << message;
  EXPECT_EQ(slurp(second.file("exercises.csv")), exercises);
  EXPECT_EQ(slurp(second.file("keys.csv")), slurp(first.file("keys.csv")));

  // A bad row names its file and line, and nothing of the import is kept.
  fixtures::writeFile(first.file("keys.csv"),
                      fixtures::bytesOf(slurp(first.file("keys.csv")) + "2026-03-02T09:30:00.000Z,les001.txt,x,7,1,0,0,0,,one\r\n"));
  OpenJournal c;
  EXPECT_EQ(importJournalCsv(c.j, first.path, added, message), journalError);
  EXPECT_NE(message.find("keys.csv:10: the code"), std::string::npos) << message;
  EXPECT_EQ(count(c.j, "SELECT COUNT(*) FROM exercise"), 0);
}

namespace {

// ---- killed at every call of a write ----
// A VFS in front of the real one that counts the calls that change files (open, write,
// truncate, sync, delete) and kills the process before or after the chosen one.

int killAt = 0, calls = 0;
void step() {
  if (killAt != 0 && ++calls == killAt) raise(SIGKILL);
}

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;
sqlite3_io_methods shimIo;
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int shimClose(sqlite3_file* f) {
  const int rc = real(f)->pMethods->xClose(real(f));
  sqlite3_free(real(f));
  return rc;
}
int shimRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int shimWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  step();
  const int rc = real(f)->pMethods->xWrite(real(f), b, n, o);
  step();
  return rc;
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  step();
  const int rc = real(f)->pMethods->xTruncate(real(f), size);
  step();
  return rc;
}
int shimSync(sqlite3_file* f, int flags) {
  step();
  const int rc = real(f)->pMethods->xSync(real(f), flags);
  step();
  return rc;
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int shimLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int shimUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int shimCheckReserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int shimFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int shimSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int shimDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shimShmMap(sqlite3_file* f, int i, int size, int extend, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), i, size, extend, p);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shimShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
  ShimFile* s = reinterpret_cast<ShimFile*>(f);
  s->base.pMethods = nullptr;
  s->real = static_cast<sqlite3_file*>(sqlite3_malloc(realVfs->szOsFile));
  if (s->real == nullptr) return SQLITE_NOMEM;
  std::memset(s->real, 0, static_cast<size_t>(realVfs->szOsFile));
  step();
  const int rc = realVfs->xOpen(realVfs, name, s->real, flags, out);
  step();
  if (rc != SQLITE_OK) {
    if (s->real->pMethods != nullptr) s->real->pMethods->xClose(s->real);
    sqlite3_free(s->real);
    return rc;
  }
  s->base.pMethods = &shimIo;
  return SQLITE_OK;
}
int shimDelete(sqlite3_vfs*, const char* name, int syncDir) {
  step();
  const int rc = realVfs->xDelete(realVfs, name, syncDir);
  step();
  return rc;
}

void installKillingVfs() {
  realVfs = sqlite3_vfs_find(nullptr);
  shimVfs = *realVfs;
  shimVfs.zName = "killing";
  shimVfs.szOsFile = sizeof(ShimFile);
  shimVfs.xOpen = shimOpen;
  shimVfs.xDelete = shimDelete;
  shimIo = sqlite3_io_methods{2,           shimClose,         shimRead,         shimWrite,
                              shimTruncate, shimSync,         shimFileSize,     shimLock,
                              shimUnlock,   shimCheckReserved, shimFileControl, shimSectorSize,
                              shimDevice,   shimShmMap,        shimShmLock,      shimShmBarrier,
                              shimShmUnmap, nullptr,           nullptr};
  sqlite3_vfs_register(&shimVfs, 1);
}

KeyTally threeThousandKeys() {
  KeyTally t;
  clearKeyTally(t);
  for (int i = 0; i < 3000; ++i) {
    const uint8_t want = static_cast<uint8_t>(32 + (i * 7) % 95);
    tallyKey(t, want, i % 13 == 0 ? static_cast<uint8_t>(32 + (i * 11) % 95) : want);
    timeKey(t, want, 150 + i % 90);
  }
  return t;
}

}  // namespace

TEST(DataJournal, KilledAtEveryCallOfAWriteTheExerciseIsWholeOrAbsent) {
  fixtures::TempDir dir;
  const std::string path = dir.file("JOURNAL.DB");
  const KeyTally t = threeThousandKeys();
  int points = 0, absent = 0, whole = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE(at);
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    {
      Journal j;
      ASSERT_EQ(openJournal(j, path), 0);
      ASSERT_EQ(recordExercise(j, exercise("2026-03-01T09:00:00.000Z", "les001.txt", 1, true, 60, 3000, 230, 40), &t), 0);
      closeJournal(j);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      installKillingVfs();
      Journal j;
      if (openJournal(j, path) != 0) _exit(3);
      killAt = at;  // the opening is not counted: the write is
      const int16_t rc = recordExercise(j, exercise("2026-03-02T09:00:00.000Z", "les002.txt", 1, true, 60, 3000, 230, 40), &t);
      closeJournal(j);  // its checkpoint too
      killAt = 0;
      _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Journal j;
    ASSERT_EQ(openJournal(j, path), 0);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(j.db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    const int64_t exercises = count(j, "SELECT COUNT(*) FROM exercise");
    const int64_t keyRows = count(j, "SELECT COUNT(*) FROM key_stat");
    const int64_t pairs = count(j, "SELECT COUNT(*) FROM key_instead");
    closeJournal(j);
    EXPECT_TRUE(exercises == 1 || exercises == 2) << exercises;
    EXPECT_EQ(keyRows, exercises * 95);
    EXPECT_EQ(pairs % exercises, 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(exercises, 2);
      break;  // the write ran past its last call
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    ++points;
    absent += exercises == 1;
    whole += exercises == 2;
  }
  EXPECT_GT(absent, 0);
  EXPECT_GT(whole, 0);
  std::printf("journal crash-kill: %d kill points | exercise absent at %d | whole at %d | "
              "partial at 0\n", points, absent, whole);
}

namespace {

int countCommits(void* commits) {
  ++*static_cast<int*>(commits);
  return 0;
}

}  // namespace

// The import reads its files a row at a time and writes in short transactions; it takes only
// regular files of a size it can hold, refuses dates that do not exist with their line, and
// the export makes its folder when only the folder is missing.
TEST(DataJournal, ImportAndExportStreamAndRefuseWhatIsNotTheirs) {
  OpenJournal a;
  ASSERT_EQ(sqlite3_exec(a.j.db,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)"
      " INSERT INTO exercise (identity, started, ended, kind, member, title, volume, type_mode,"
      " seconds, keys, errors, wpm, accuracy, aim_before, aim_after, finished)"
      " SELECT 'x' || i, '2026-03-01T09:30:00.000Z', '2026-03-01T09:31:00.000Z', 1, 'les001.txt',"
      " 'Home Keys', 0, 0, 60, 4000000000, 0, 20, 100, 15, 15, 1 FROM n;"
      "INSERT INTO key_stat (exercise, ch, expected, errors, started)"
      " SELECT id, 102, 10, 1, started FROM exercise;", nullptr, nullptr, nullptr), SQLITE_OK);
  // Totals past 2^32 keys do not wrap.
  JournalTotals total;
  std::vector<std::pair<std::string, JournalTotals>> days;
  ASSERT_EQ(journalTotals(a.j, 0, 1, total, days), 0);
  EXPECT_EQ(total.keys, 1200ull * 4000000000ull);

  fixtures::TempDir out;
  std::string message;
  const std::string made = out.file("made");
  ASSERT_EQ(exportJournalCsv(a.j, made, message), 0) << message;  // made, its parent there
  EXPECT_EQ(exportJournalCsv(a.j, out.file("no/such"), message), journalError);
  EXPECT_NE(message.find("no/such"), std::string::npos) << message;

  OpenJournal b;
  int commits = 0, added = 0;
  sqlite3_commit_hook(b.j.db, countCommits, &commits);
  ASSERT_EQ(importJournalCsv(b.j, made, added, message), 0) << message;
  EXPECT_EQ(added, 1200);
  EXPECT_GE(commits, 3);  // 1,200 exercises in several transactions, not one
  EXPECT_EQ(count(b.j, "SELECT COUNT(*) FROM key_stat"), 1200);

  const std::string exercises = slurp(made + "/exercises.csv");
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;  // exercises.csv at this path
    std::string said;
  } cases[] = {
      {"a date that does not exist",
       [&](const std::string& p) {
         std::string bad = exercises;
         const size_t at = bad.find("2026-03-01T09:30", bad.find("\r\n", bad.find("\r\n") + 2));
         bad.replace(at, 10, "2026-02-30");
         fixtures::writeFile(p, fixtures::bytesOf(bad));
       },
       "exercises.csv:3: a time is not"},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "exercises.csv: not a regular file"},
      {"too large",
       [](const std::string& p) {
         fixtures::writeFile(p, {});
         ASSERT_EQ(truncate(p.c_str(), journalCsvMaxBytes + 1), 0);
       },
       "exercises.csv: 4294967297 bytes, more than an import reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(unlink((made + "/exercises.csv").c_str()), 0);
    c.make(made + "/exercises.csv");
    OpenJournal fresh;
    EXPECT_EQ(importJournalCsv(fresh.j, made, added, message), journalError);
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_EQ(count(fresh.j, "SELECT COUNT(*) FROM exercise"), 0);
  }
}

// Two live exercises may share a start and a member (two runs of one script): both are kept.
// Files exported before exercises had an identity import once, beside the same rows migrated.
TEST(DataJournal, EveryLiveExerciseIsKeptAndOldExportsImportOnce) {
  OpenJournal a;
  const JournalExercise e = exercise("2026-03-01T09:30:00.000Z", "les001.txt", 1, true, 60, 300, 10, 25);
  ASSERT_EQ(recordExercise(a.j, e, nullptr), 0);
  ASSERT_EQ(recordExercise(a.j, e, nullptr), 0);
  EXPECT_EQ(count(a.j, "SELECT COUNT(*) FROM exercise"), 2);

  fixtures::TempDir old;
  fixtures::writeFile(old.file("exercises.csv"), fixtures::bytesOf(
      "started,ended,kind,member,title,volume,type_mode,typing_font,seconds,keys,errors,"
      "speed_wpm,accuracy,aim_before,aim_after,finished\r\n"
      "2026-03-01T09:30:00.000Z,2026-03-01T09:31:00.000Z,1,les001.txt,Home,0,0,,60,300,10,25,96,15,15,1\r\n"));
  fixtures::writeFile(old.file("keys.csv"), fixtures::bytesOf(
      "started,member,char,code,expected,errors,ms_total,ms_count,typed_instead\r\n"
      "2026-03-01T09:30:00.000Z,les001.txt,f,102,10,1,0,0,106:1\r\n"));
  OpenJournal b;
  int added = 0;
  std::string message;
  ASSERT_EQ(importJournalCsv(b.j, old.path, added, message), 0) << message;
  EXPECT_EQ(added, 1);
  ASSERT_EQ(importJournalCsv(b.j, old.path, added, message), 0) << message;
  EXPECT_EQ(added, 0);
  EXPECT_EQ(count(b.j, "SELECT COUNT(*) FROM key_instead"), 1);
}

// The Progress pages' days and best figures, read the short way (the days bounded by the start
// index, the bests from their own table), are those of grouping every exercise, on a journal
// whose exercises come in any order, and on one migrated from the first schema.
TEST(DataJournal, TheQuickQueriesGiveTheFiguresOfTheWholeTable) {
  setenv("TZ", "Europe/Berlin", 1);  // local days that are not UTC's
  tzset();
  OpenJournal o;
  uint32_t seed = 7;
  auto next = [&](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (int n = 0; n < 400; ++n) {
    const int64_t start = 1767225600000LL + static_cast<int64_t>(next(90 * 24)) * 3600000LL;
    char member[16];
    std::snprintf(member, sizeof member, "les%03u.txt", next(6) + 1);
    JournalExercise e = exercise(isoUtc(start), member, static_cast<int>(next(3)) + 1,
                                 next(3) != 0, next(4) * 60, 100 + next(900), next(40),
                                 static_cast<int>(next(80)));
    e.volume = static_cast<int>(next(2));
    // A lesson's row holds its course: a generated one, or the hand-written one (0, or the
    // practice volume an early version wrote).
    if (e.kind == 1 && next(2) == 0) e.volume = 102;
    e.title = "Title " + std::to_string(n);
    ASSERT_EQ(recordExercise(o.j, e, nullptr), 0);
  }
  JournalStatement whole(o.j.db,
      "SELECT kind, CASE WHEN kind = 1 AND volume < 99 THEN 0 ELSE volume END AS vol, member,"
      " IFNULL(MAX(CASE WHEN finished THEN wpm END), 0),"
      " IFNULL(MAX(CASE WHEN finished THEN accuracy END), 0), MAX(finished), COUNT(*)"
      " FROM exercise WHERE kind IN (1, 2) GROUP BY kind, vol, member ORDER BY kind, vol, member");
  std::vector<JournalMemberBest> bests;
  ASSERT_EQ(journalMemberBests(o.j, bests), 0);
  size_t i = 0;
  for (; whole.step() == SQLITE_ROW; ++i) {
    ASSERT_LT(i, bests.size());
    EXPECT_EQ(bests[i].kind, whole.integer(0));
    EXPECT_EQ(bests[i].volume, whole.integer(1));
    EXPECT_EQ(bests[i].member, whole.text(2));
    EXPECT_EQ(bests[i].bestWpm, whole.integer(3));
    EXPECT_EQ(bests[i].bestAccuracy, whole.integer(4));
    EXPECT_EQ(bests[i].finished, whole.integer(5) != 0);
    EXPECT_EQ(bests[i].times, whole.integer(6));
  }
  EXPECT_EQ(i, bests.size());
  for (const int maxDays : {1, 7, 30, 1000}) {
    SCOPED_TRACE(maxDays);
    JournalStatement days(o.j.db,
        "SELECT date(started, 'localtime') AS day, COUNT(*), SUM(seconds), SUM(keys)"
        " FROM exercise WHERE seconds > 0 GROUP BY day ORDER BY day DESC LIMIT ?1");
    days.bind(1, maxDays);
    std::vector<JournalDay> quick;
    ASSERT_EQ(journalDays(o.j, maxDays, quick), 0);
    size_t d = quick.size();
    for (; days.step() == SQLITE_ROW; --d) {
      ASSERT_GT(d, 0u);
      EXPECT_EQ(quick[d - 1].date, days.text(0));
      EXPECT_EQ(quick[d - 1].exercises, days.integer(1));
      EXPECT_EQ(quick[d - 1].seconds, days.integer(2));
      EXPECT_EQ(quick[d - 1].keys, days.integer(3));
    }
    EXPECT_EQ(d, 0u);
  }
  setenv("TZ", "UTC", 1);
  tzset();
}
