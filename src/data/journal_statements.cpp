// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's prepared statements and its two inserts.
#include <sqlite3.h>

#include <cstdio>
#include <random>

#include "data/journal_sql.h"

// Wraps SQLite prepared statements and uses them to insert an exercise and its per-character rows.
// A JournalStatement owns its handle until it is destroyed; when preparing fails the handle is
// null, so ok() has to be asked before anything is bound. Each row is bound, then stepped, and a
// reused statement is reset before the next row. Neither insert opens a transaction, so rows
// written before a failure stay unless the caller rolls back.
JournalStatement::JournalStatement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    s = nullptr;
  }
}
JournalStatement::~JournalStatement() { sqlite3_finalize(s); }
void JournalStatement::bind(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
void JournalStatement::bind(int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string, such as a freshly
  // drawn identity, may be gone before step() runs.
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
// A statement that failed to prepare steps to SQLITE_MISUSE, which the inserts below treat like
// any other failure.
int JournalStatement::step() { return s == nullptr ? SQLITE_MISUSE : sqlite3_step(s); }
void JournalStatement::reset() {
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}
int64_t JournalStatement::integer(int column) { return sqlite3_column_int64(s, column); }
double JournalStatement::real(int column) { return sqlite3_column_double(s, column); }
std::string JournalStatement::text(int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t));
}

std::string newExerciseIdentity() {
  // 128 random bits: two runs never draw the same, whatever their start and member.
  static std::random_device source;
  char out[40];
  std::snprintf(out, sizeof out, "%08x%08x%08x%08x", source(), source(), source(), source());
  return out;
}

std::string exerciseIdentityOf(const std::string& started, const std::string& member) {
  // The same start and member give the same string, unlike the random identity above, so inserting
  // that exercise again meets the conflict clause.
  return started + " " + member;
}

bool journalInsertExercise(sqlite3* db, const JournalExercise& e, int64_t* id) {
  // A live exercise has a new identity and is always kept; an imported one whose identity is
  // already there is the same exercise, and is left out.
  JournalStatement st(db,
      "INSERT INTO exercise (started, ended, kind, member, title, volume, type_mode,"
      " typing_font, seconds, keys, errors, wpm, accuracy, aim_before, aim_after, finished,"
      " identity)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"
      " ON CONFLICT (identity) DO NOTHING");
  if (!st.ok()) return false;
  st.bind(1, e.started);
  st.bind(2, e.ended);
  st.bind(3, e.kind);
  st.bind(4, e.member);
  st.bind(5, e.title);
  st.bind(6, e.volume);
  st.bind(7, e.typeMode);
  st.bind(8, e.typingFont);
  st.bind(9, e.seconds);
  st.bind(10, e.keys);
  st.bind(11, e.errors);
  st.bind(12, e.speedWpm);
  st.bind(13, e.accuracy);
  st.bind(14, e.aimBefore);
  st.bind(15, e.aimAfter);
  st.bind(16, e.finished ? 1 : 0);
  st.bind(17, e.identity.empty() ? newExerciseIdentity() : e.identity);
  // A skipped duplicate also ends in SQLITE_DONE. The change count tells the two apart, because
  // sqlite3_last_insert_rowid would still give the id of an earlier insert.
  if (st.step() != SQLITE_DONE) return false;
  *id = sqlite3_changes(db) == 1 ? sqlite3_last_insert_rowid(db) : 0;
  return true;
}

JournalKeyWriter::JournalKeyWriter(sqlite3* db)
    : key(db, "INSERT INTO key_stat (exercise, ch, expected, errors, ms_total, ms_count, started)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
      pair(db, "INSERT INTO key_instead (exercise, ch, typed, count) VALUES (?1, ?2, ?3, ?4)") {}

bool JournalKeyWriter::write(int64_t exercise, const std::string& started,
                             const JournalKeyRow& row) {
  if (!key.ok() || !pair.ok()) return false;
  // SQLite refuses new bindings on a statement that was stepped but not reset, so the reset comes
  // before the first bind.
  key.reset();
  key.bind(1, exercise);
  key.bind(2, row.ch);
  key.bind(3, row.expected);
  key.bind(4, row.errors);
  key.bind(5, row.msTotal);
  key.bind(6, row.msCount);
  key.bind(7, started);
  if (key.step() != SQLITE_DONE) return false;
  for (int i = 0; i < keyCharCount; ++i) {
    if (row.instead[i] == 0) continue;
    pair.reset();
    pair.bind(1, exercise);
    pair.bind(2, row.ch);
    // Turns the array index back into a character code: index 3 is stored as keyFirstChar + 3.
    pair.bind(3, i + keyFirstChar);
    pair.bind(4, row.instead[i]);
    if (pair.step() != SQLITE_DONE) return false;
  }
  return true;
}
