// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's file: opening, the schema and its migrations, and recording one exercise.
//
// Durability: write-ahead log with synchronous=FULL. A commit appends the exercise to the log
// and syncs it once, so a finished exercise survives a crash or a power cut the moment it is
// recorded, the main file is only changed by checkpoints of whole committed transactions, and
// the export tool can read while the program runs.
#include "data/journal.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/error_report.h"
#include "app/files.h"
#include "app/instance_lock.h"
#include "data/journal_sql.h"
#include "kit/input_file.h"

Journal journal;

namespace {

// The best figures of each text from the exercises kept, and the trigger that keeps them up to
// date as each is added: a passage belongs to its volume, a lesson to its course.
#define MEMBER_BEST_FILL                                                                      \
  "INSERT INTO member_best SELECT kind, vol, member, wpm, accuracy, done, times, newest,"     \
  " (SELECT title FROM exercise t WHERE t.started = g.newest AND t.member = g.member"        \
  "  ORDER BY id DESC LIMIT 1)"                                                              \
  " FROM (SELECT kind, CASE WHEN kind = 1 AND volume < 99 THEN 0 ELSE volume END AS vol,"    \
  "  member, MAX(CASE WHEN finished THEN wpm END) AS wpm,"                                   \
  "  MAX(CASE WHEN finished THEN accuracy END) AS accuracy, MAX(finished) AS done,"          \
  "  COUNT(*) AS times, MAX(started) AS newest FROM exercise GROUP BY kind, vol, member) g;"
#define MEMBER_BEST_TRIGGER                                                                   \
  "CREATE TRIGGER member_best_of_new AFTER INSERT ON exercise BEGIN"                         \
  " INSERT INTO member_best VALUES (NEW.kind,"                                               \
  "  CASE WHEN NEW.kind = 1 AND NEW.volume < 99 THEN 0 ELSE NEW.volume END, NEW.member,"     \
  "  CASE WHEN NEW.finished THEN NEW.wpm END, CASE WHEN NEW.finished THEN NEW.accuracy END," \
  "  NEW.finished, 1, NEW.started, NEW.title)"                                               \
  " ON CONFLICT (kind, volume, member) DO UPDATE SET"                                        \
  "  best_wpm = CASE WHEN NEW.finished THEN max(IFNULL(best_wpm, NEW.wpm), NEW.wpm)"         \
  "   ELSE best_wpm END,"                                                                    \
  "  best_accuracy = CASE WHEN NEW.finished"                                                 \
  "   THEN max(IFNULL(best_accuracy, NEW.accuracy), NEW.accuracy) ELSE best_accuracy END,"   \
  "  done = max(done, NEW.finished), times = times + 1,"                                     \
  "  title = CASE WHEN NEW.started >= newest THEN NEW.title ELSE title END,"                 \
  "  newest = max(newest, NEW.started);"                                                     \
  " END;"

// Each step of the schema, from the version before it. Version 1 kept the exercise rows and
// per-character counts and pairs; version 2 adds the typing font, each character's typing time
// and, for the Progress pages, the exercise's start on each character row with an index that
// reads a character's newest rows first.
const char* const migrations[journalSchemaVersion] = {
    "CREATE TABLE exercise ("
    " id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT NOT NULL,"
    " kind INTEGER NOT NULL, member TEXT NOT NULL, title TEXT NOT NULL,"
    " volume INTEGER NOT NULL, type_mode INTEGER NOT NULL, seconds INTEGER NOT NULL,"
    " keys INTEGER NOT NULL, errors INTEGER NOT NULL, wpm INTEGER NOT NULL,"
    " accuracy INTEGER NOT NULL, aim_before INTEGER NOT NULL, aim_after INTEGER NOT NULL,"
    " finished INTEGER NOT NULL, UNIQUE (started, member));"
    "CREATE TABLE key_stat ("
    " exercise INTEGER NOT NULL REFERENCES exercise(id), ch INTEGER NOT NULL,"
    " expected INTEGER NOT NULL, errors INTEGER NOT NULL,"
    " PRIMARY KEY (exercise, ch)) WITHOUT ROWID;"
    "CREATE TABLE key_instead ("
    " exercise INTEGER NOT NULL REFERENCES exercise(id), ch INTEGER NOT NULL,"
    " typed INTEGER NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY (exercise, ch, typed)) WITHOUT ROWID;",

    "ALTER TABLE exercise ADD COLUMN typing_font TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE key_stat ADD COLUMN ms_total INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE key_stat ADD COLUMN ms_count INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE key_stat ADD COLUMN started TEXT NOT NULL DEFAULT '';"
    "UPDATE key_stat SET started = (SELECT started FROM exercise WHERE id = key_stat.exercise);"
    "CREATE INDEX exercise_by_start ON exercise (started);"
    "CREATE INDEX key_stat_newest ON key_stat"
    " (ch, started DESC, expected, errors, ms_total, ms_count, exercise);",

    // Two exercises may share a start and a member (two runs of one script in one folder):
    // each gets an identity of its own, and the rows kept so far take their start and member
    // as theirs, so a file exported before still imports nothing twice.
    "CREATE TABLE exercise_3 ("
    " id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE, started TEXT NOT NULL,"
    " ended TEXT NOT NULL, kind INTEGER NOT NULL, member TEXT NOT NULL, title TEXT NOT NULL,"
    " volume INTEGER NOT NULL, type_mode INTEGER NOT NULL, seconds INTEGER NOT NULL,"
    " keys INTEGER NOT NULL, errors INTEGER NOT NULL, wpm INTEGER NOT NULL,"
    " accuracy INTEGER NOT NULL, aim_before INTEGER NOT NULL, aim_after INTEGER NOT NULL,"
    " finished INTEGER NOT NULL, typing_font TEXT NOT NULL DEFAULT '');"
    "INSERT INTO exercise_3 SELECT id, started || ' ' || member, started, ended, kind, member,"
    " title, volume, type_mode, seconds, keys, errors, wpm, accuracy, aim_before, aim_after,"
    " finished, typing_font FROM exercise;"
    "DROP TABLE exercise;"
    "ALTER TABLE exercise_3 RENAME TO exercise;"
    "CREATE INDEX exercise_by_start ON exercise (started);"
    // The best figures of each text, kept up to date as exercises are added, so that the
    // Course page reads one row per text instead of grouping every exercise.
    "CREATE TABLE member_best ("
    " kind INTEGER NOT NULL, volume INTEGER NOT NULL, member TEXT NOT NULL,"
    " best_wpm INTEGER, best_accuracy INTEGER, done INTEGER NOT NULL, times INTEGER NOT NULL,"
    " newest TEXT NOT NULL, title TEXT NOT NULL, PRIMARY KEY (kind, volume, member))"
    " WITHOUT ROWID;"
    MEMBER_BEST_FILL MEMBER_BEST_TRIGGER,

    // A lesson's row names its course in its volume field (100 and up a generated course, 99
    // one the program does not know); a smaller number is the hand-written course, whatever
    // practice volume an early version wrote there.
    "DROP TRIGGER member_best_of_new;"
    "DELETE FROM member_best;" MEMBER_BEST_FILL MEMBER_BEST_TRIGGER,
};

#undef MEMBER_BEST_FILL
#undef MEMBER_BEST_TRIGGER

int userVersion(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  int version = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    version = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  return version;
}

// Brings the schema from `from` to the current version in one transaction.
bool migrate(sqlite3* db) {
  if (!journalExec(db, "BEGIN IMMEDIATE")) return false;
  const int from = userVersion(db);  // again, now that nobody else can write
  bool ok = from >= 0;
  for (int v = from; ok && v < journalSchemaVersion; ++v) ok = journalExec(db, migrations[v]);
  if (ok && from < journalSchemaVersion) {
    // A pragma takes no bound parameter; the value is our own constant.
    static const std::string setVersion =
        "PRAGMA user_version = " + std::to_string(journalSchemaVersion);
    ok = journalExec(db, setVersion.c_str());
  }
  if (ok && journalExec(db, "COMMIT")) return true;
  journalExec(db, "ROLLBACK");
  return false;
}

}  // namespace

bool journalExec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

namespace {

// The file as an SQLite URI that reads it without any side file: in a folder nobody may write,
// the log's index cannot be made, and nothing can change the file either.
std::string frozenUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7E) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

int16_t openJournal(Journal& j, const std::string& path, bool readOnly) {
  return openJournalAs(j, path, readOnly ? JournalAccess::readOnly : JournalAccess::readWrite);
}

int16_t openJournalAs(Journal& j, const std::string& path, JournalAccess access) {
  closeJournal(j);
  j.readOnly = false;
  j.fileVersion = 0;
  j.frozen = access == JournalAccess::frozen;
  const bool readOnly = access != JournalAccess::readWrite;
  const bool frozen = access == JournalAccess::frozen;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    (frozen ? SQLITE_OPEN_URI : 0) | SQLITE_OPEN_NOMUTEX;
  // A FIFO or a device at the name would hold SQLite's open for ever: only a regular file is
  // opened, or none yet.
  const int probe = openInputFile(path.c_str());
  if (probe >= 0)
    ::close(probe);
  else if (errno != ENOENT)
    return journalError;
  sqlite3* db = nullptr;
  const std::string name = frozen ? frozenUri(path) : path;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return journalError;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  // The first read of the file: one that is damaged or not a database fails here, before
  // anything is written to it.
  const int version = userVersion(db);
  if (version < 0) {
    sqlite3_close(db);
    return journalError;
  }
  j.fileVersion = version;
  if (version > journalSchemaVersion && !readOnly) {
    sqlite3_close(db);
    const int16_t rc = openJournalAs(j, path, JournalAccess::readOnly);
    j.fileVersion = version;
    return rc == 0 ? journalNewerError : rc;
  }
  if (readOnly) {
    j.db = db;
    j.readOnly = true;
    // An older file cannot be read with this program's queries until it is migrated.
    if (version < journalSchemaVersion && version != 0) {
      closeJournal(j);
      return journalError;
    }
    return version > journalSchemaVersion ? journalNewerError : 0;
  }
  if (!journalExec(db, "PRAGMA journal_mode = WAL") ||
      !journalExec(db, "PRAGMA synchronous = FULL") ||
      (version < journalSchemaVersion && !migrate(db))) {
    sqlite3_close(db);
    return journalError;
  }
  j.db = db;
  return 0;
}

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The log and its index outlive a connection that could not checkpoint (a read-only one, or
// one whose disk was full). Opened again for writing and closed, SQLite removes both when no
// other connection has the file open and the log's frames are in the file: it only allows
// what loses nothing.
void tidySideFiles(const std::string& path) {
  if (path.empty() || (!exists(path + "-wal") && !exists(path + "-shm"))) return;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
      SQLITE_OK)
    userVersion(db);  // the first read opens the log
  sqlite3_close(db);
}

}  // namespace

void closeJournal(Journal& j) {
  if (j.db == nullptr) return;
  const char* name = sqlite3_db_filename(j.db, "main");
  const std::string path = name != nullptr ? name : "";
  sqlite3_close(j.db);
  j.db = nullptr;
  if (!j.frozen) tidySideFiles(path);
}

std::string defaultJournalPath() {
  const std::string found = findFileAnyCase(dataDirectory(), journalFileName);
  if (found.empty()) return joinPath(dataDirectory(), journalFileName);
  // The folder's rule for links: one to a file is followed; one that leads nowhere is not
  // (the journal would be made outside the folder), and the journal takes its place.
  struct stat st {};
  if (::lstat(found.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(found.c_str(), nullptr)) {
      const std::string target = real;
      std::free(real);
      return target;
    }
  }
  return found;
}

bool journalKept() { return true; }

namespace {

bool isBusy(sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

}  // namespace

int16_t recordExercise(Journal& j, const JournalExercise& e, const KeyTally* tally, bool* busy) {
  if (busy != nullptr) *busy = false;
  if (j.db == nullptr || j.readOnly || j.failed) return journalError;
  sqlite3* db = j.db;
  if (!journalExec(db, "BEGIN IMMEDIATE")) {
    if (busy != nullptr) *busy = isBusy(db);
    return journalError;
  }
  int64_t id = 0;
  bool ok = journalInsertExercise(db, e, &id);
  JournalKeyWriter writer(db);
  for (int c = 0; ok && id != 0 && tally != nullptr && c < keyCharCount; ++c) {
    if (tally->expected[c] == 0 && tally->errors[c] == 0) continue;
    JournalKeyRow row;
    row.ch = c + keyFirstChar;
    row.expected = tally->expected[c];
    row.errors = tally->errors[c];
    row.msTotal = tally->msTotal[c];
    row.msCount = tally->msCount[c];
    for (int i = 0; i < keyCharCount; ++i)
      row.instead[i] = tally->instead[c][i];
    ok = writer.write(id, e.started, row);
  }
  if (ok && journalExec(db, "COMMIT")) return 0;
  if (busy != nullptr) *busy = isBusy(db);
  journalExec(db, "ROLLBACK");
  return journalError;
}

namespace {

// Shown once a run, whatever went wrong first.
void reportOnce(int line, int16_t code) {
  if (journal.reported) return;
  journal.reported = true;
  reportError(moduleJournal, line, code);
}

}  // namespace

namespace {

// An exercise the journal could not take yet (another program held the file), kept for the
// next exercise's end or the exit.
struct Waiting {
  JournalExercise exercise;
  std::unique_ptr<KeyTally> tally;
};
std::vector<Waiting> waiting;

// How long an exercise's end waits for another writer: too short to be seen. The exit waits
// longer, as nothing follows it.
constexpr int busyWaitMs = 50, busyWaitAtExitMs = 2000;

// A journal this run made whose first write failed holds nothing: it goes, with its side files,
// so that the space it took is the learner's again (a nearly full disk).
void removeMadeJournal(const std::string& path) {
  for (const char* side : {"", "-wal", "-shm", "-journal"}) ::unlink((path + side).c_str());
}

// Writes what waits, oldest first, until the journal is busy; false after a failure (said once,
// and nothing more is tried in the run).
bool recordWaiting() {
  while (!waiting.empty()) {
    bool busy = false;
    if (recordExercise(journal, waiting.front().exercise, waiting.front().tally.get(), &busy) == 0) {
      waiting.erase(waiting.begin());
      continue;
    }
    if (busy) return true;
    waiting.clear();
    return false;
  }
  return true;
}

}  // namespace

void openProgramJournal() {
  const std::string path = findFileAnyCase(dataDirectory(), journalFileName);
  // In a read-only folder the start has said once that nothing is saved: the journal there is
  // only read, and nothing is recorded.
  const bool frozen = learnerFolderReadOnly;
  // A link that leads nowhere is no journal yet (the first exercise makes one in its place).
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    journal.readOnly = frozen;
    return;
  }
  const int16_t rc = openJournalAs(journal, defaultJournalPath(),
                                   frozen ? JournalAccess::frozen : JournalAccess::readWrite);
  journal.readOnly = journal.readOnly || frozen;
  if (journal.db != nullptr) sqlite3_busy_timeout(journal.db, busyWaitMs);
  if (rc == 0) return;
  journal.failed = rc != journalNewerError;
  journal.pending = rc;
  journal.pendingLine = __LINE__;
}

void reportJournalProblem() {
  if (journal.pending == 0) return;
  reportOnce(journal.pendingLine, journal.pending);
  journal.pending = 0;
}

namespace {

// The program's journal opened for writing, made if need be; false with the reason.
bool programJournalWritable(std::string& message) {
  if (journal.readOnly || journal.failed) {
    message = journal.failed ? "the journal cannot be used (damaged, or not a journal)"
                             : "the journal is only read here (written by a newer Quillkey, or "
                               "in a folder that cannot be written)";
    return false;
  }
  if (journal.db != nullptr) return true;
  if (openJournal(journal, defaultJournalPath()) == 0) return true;
  closeJournal(journal);
  message = "the journal cannot be opened or written";
  return false;
}

}  // namespace

int16_t exportProgramJournal(const std::string& dir, std::string& message) {
  if (journal.db == nullptr && !programJournalWritable(message)) return journalError;
  return exportJournalCsv(journal, dir, message);
}

int16_t importIntoProgramJournal(const std::string& dir, int& added, std::string& message) {
  added = 0;
  if (!programJournalWritable(message)) return journalError;
  return importJournalCsv(journal, dir, added, message);
}

void recordInProgramJournal(const JournalExercise& e, const KeyTally* tally) {
  if (journal.readOnly || journal.failed) return;
  bool made = false;
  std::string path;
  if (journal.db == nullptr) {
    path = defaultJournalPath();
    // A dangling link at the name is replaced by the journal itself.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    made = !exists(path);
    const int16_t rc = openJournal(journal, path);
    if (rc != 0) {
      journal.failed = rc != journalNewerError;
      if (made) removeMadeJournal(path);
      reportOnce(__LINE__, rc);
      return;
    }
    sqlite3_busy_timeout(journal.db, busyWaitMs);
  }
  Waiting w{e, tally != nullptr ? std::make_unique<KeyTally>(*tally) : nullptr};
  waiting.push_back(std::move(w));
  if (recordWaiting()) return;
  journal.failed = true;
  // A journal kept from before stays open for the pages to read; one made now holds nothing.
  if (made) {
    closeJournal(journal);
    removeMadeJournal(path);
  }
  reportOnce(__LINE__, journalError);
}

void closeProgramJournal() {
  if (!waiting.empty() && journal.db != nullptr && !journal.failed) {
    sqlite3_busy_timeout(journal.db, busyWaitAtExitMs);
    if (!recordWaiting() || !waiting.empty()) reportOnce(__LINE__, journalError);
    waiting.clear();
  }
  closeJournal(journal);
}
