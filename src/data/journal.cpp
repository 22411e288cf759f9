// The journal's file: opening, the schema and its migrations, and recording one exercise.
//
// Durability: write-ahead log with synchronous=FULL. A commit appends the exercise to the log
// and syncs it once, so a finished exercise survives a crash or a power cut the moment it is
// recorded, the main file is only changed by checkpoints of whole committed transactions, and
// the export tool can read while the program runs.
#include "data/journal.h"

#include <sqlite3.h>

#include <ctime>

#include "app/error_report.h"
#include "app/files.h"
#include "app/instance_lock.h"
#include "data/journal_sql.h"

Journal journal;

namespace {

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
};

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
  const bool readOnly = access != JournalAccess::readWrite;
  const bool frozen = access == JournalAccess::frozen;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    (frozen ? SQLITE_OPEN_URI : 0) | SQLITE_OPEN_NOMUTEX;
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

void closeJournal(Journal& j) {
  if (j.db != nullptr) sqlite3_close(j.db);
  j.db = nullptr;
}

std::string defaultJournalPath() {
  const std::string found = findFileAnyCase(dataDirectory(), journalFileName);
  return found.empty() ? joinPath(dataDirectory(), journalFileName) : found;
}

bool journalKept() { return true; }

int16_t recordExercise(Journal& j, const JournalExercise& e, const KeyTally* tally) {
  if (j.db == nullptr || j.readOnly || j.failed) return journalError;
  sqlite3* db = j.db;
  if (!journalExec(db, "BEGIN IMMEDIATE")) return journalError;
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

void openProgramJournal() {
  const std::string path = findFileAnyCase(dataDirectory(), journalFileName);
  // In a read-only folder the start has said once that nothing is saved: the journal there is
  // only read, and nothing is recorded.
  const bool frozen = learnerFolderReadOnly;
  if (path.empty()) {
    journal.readOnly = frozen;
    return;
  }
  const int16_t rc =
      openJournalAs(journal, path, frozen ? JournalAccess::frozen : JournalAccess::readWrite);
  journal.readOnly = journal.readOnly || frozen;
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
  if (journal.db == nullptr) {
    const int16_t rc = openJournal(journal, defaultJournalPath());
    if (rc != 0) {
      journal.failed = rc != journalNewerError;
      reportOnce(__LINE__, rc);
      return;
    }
  }
  if (recordExercise(journal, e, tally) != 0) {
    journal.failed = true;
    reportOnce(__LINE__, journalError);
  }
}
