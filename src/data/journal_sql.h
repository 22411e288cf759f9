// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's statements shared by its recorder, its queries and its import: all values go
// in as bound parameters.
#pragma once

#include <cstdint>
#include <string>

#include "data/journal.h"

struct sqlite3;
struct sqlite3_stmt;

// One character's row of an exercise, as stored and as exported.
struct JournalKeyRow {
  int ch = 0;
  uint32_t expected = 0, errors = 0, msTotal = 0, msCount = 0;
  uint32_t instead[keyCharCount] = {};  // by the typed character's index
};

// Runs statements without parameters (schema, transactions); true on success.
bool journalExec(sqlite3* db, const char* sql);
// A new identity for an exercise (32 hex digits), and the one of an exercise known only by its
// start and member (the rows of schema 2 and files exported by it).
std::string newExerciseIdentity();
std::string exerciseIdentityOf(const std::string& started, const std::string& member);
// Inserts the exercise; *id is its new row id, or 0 when one with its identity is already
// there (nothing is inserted then). An empty identity gets a new one. False on a failure.
bool journalInsertExercise(sqlite3* db, const JournalExercise& e, int64_t* id);

// A prepared statement that finalizes itself.
struct JournalStatement {
  sqlite3_stmt* s = nullptr;
  JournalStatement(sqlite3* db, const char* sql);
  ~JournalStatement();
  JournalStatement(const JournalStatement&) = delete;
  JournalStatement& operator=(const JournalStatement&) = delete;
  bool ok() const { return s != nullptr; }
  void bind(int i, int64_t v);
  void bind(int i, const std::string& v);
  int step();            // the sqlite3_step result
  void reset();          // for the next row, bindings cleared
  int64_t integer(int column);
  double real(int column);
  std::string text(int column);
};

// Inserts character rows (and their pairs) through statements prepared once.
struct JournalKeyWriter {
  JournalStatement key, pair;
  explicit JournalKeyWriter(sqlite3* db);
  bool write(int64_t exercise, const std::string& started, const JournalKeyRow& row);
};
