// SPDX-License-Identifier: GPL-3.0-or-later
// The journal as two CSV files (RFC 4180: CRLF line ends, a header line, fields with a comma,
// a quote, a line break or a blank at either end in double quotes, quotes doubled) and back.
// Both ways stream: a row at a time, so a journal of any size takes the memory of a few rows.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/files.h"
#include "data/journal.h"
#include "data/journal_sql.h"
#include "kit/layout.h"
#include "kit/input_file.h"

namespace {

using Fields = std::vector<std::string>;

const Fields exerciseHeader = {
    "started", "ended", "kind", "member", "title", "volume", "type_mode", "typing_font",
    "seconds", "keys", "errors", "speed_wpm", "accuracy", "aim_before", "aim_after", "finished",
    "identity"};
const Fields keyHeader = {"started", "member", "char", "code", "expected", "errors",
                          "ms_total", "ms_count", "typed_instead", "identity"};
// Files exported before exercises had an identity lack the last column: it is then their start
// and member, as the journal's own rows of that time have it. The export leaves it empty for
// those rows, which means the same.
constexpr size_t identityColumn = 16, keyIdentityColumn = 9;

// ---- writing ----

std::string field(const std::string& v) {
  const bool quote = v.find_first_of(",\"\r\n") != std::string::npos ||
                     (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  if (!quote) return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// One CSV file written row by row into its atomic replacement.
struct CsvWriter {
  AtomicFile file;
  std::string buffer;
  int rc = 0;
  int begin(const std::string& dir, const char* name) { return rc = file.begin(dir, name); }
  void row(const Fields& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) buffer += ',';
      buffer += field(fields[i]);
    }
    buffer += "\r\n";
    if (buffer.size() >= 64 * 1024) flush();
  }
  void flush() {
    if (rc == 0) rc = file.append(buffer.data(), buffer.size());
    buffer.clear();
  }
  int commit() {
    flush();
    return rc != 0 ? rc : file.commit();
  }
};

// The export's folder, made when it is not there yet (its parent must be).
bool exportFolder(const std::string& dir, std::string& message) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    message = "cannot write into " + dir + ": not a folder";
    return false;
  }
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  message = "cannot make the folder " + dir + ": " + std::strerror(errno);
  return false;
}

// One file of the export: the header, then a row per result row of `sql`, as `row` makes it.
template <typename Row>
int16_t exportTable(Journal& j, const std::string& dir, const char* name, const Fields& header,
                    const char* sql, Row row, std::string& message) {
  CsvWriter out;
  JournalStatement st(j.db, sql);
  if (!st.ok()) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  if (out.begin(dir, name) == 0) out.row(header);
  int rc = SQLITE_DONE;
  while (out.rc == 0 && (rc = st.step()) == SQLITE_ROW) out.row(row(st));
  if (out.rc == 0 && rc != SQLITE_DONE) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  if (out.commit() == 0) return 0;
  message = "cannot write " + joinPath(dir, name) + ": " + std::strerror(-out.rc);
  return journalError;
}

int16_t exportExercises(Journal& j, const std::string& dir, std::string& message) {
  return exportTable(
      j, dir, "exercises.csv", exerciseHeader,
      "SELECT started, ended, kind, member, title, volume, type_mode, typing_font, seconds,"
      " keys, errors, wpm, accuracy, aim_before, aim_after, finished,"
      " CASE WHEN identity = started || ' ' || member THEN '' ELSE identity END"
      " FROM exercise ORDER BY started, member, id",
      [](JournalStatement& e) {
        Fields f(exerciseHeader.size());
        for (size_t c = 0; c < f.size(); ++c) f[c] = e.text(static_cast<int>(c));
        return f;
      },
      message);
}

int16_t exportKeys(Journal& j, const std::string& dir, std::string& message) {
  return exportTable(
      j, dir, "keys.csv", keyHeader,
      "SELECT x.started, x.member, s.ch, s.expected, s.errors, s.ms_total, s.ms_count,"
      " (SELECT group_concat(typed || ':' || count, ' ') FROM"
      "   (SELECT typed, count FROM key_instead i WHERE i.exercise = s.exercise AND i.ch = s.ch"
      "    ORDER BY typed)),"
      " CASE WHEN x.identity = x.started || ' ' || x.member THEN '' ELSE x.identity END"
      // Exercise by exercise, each one's rows in their key's order: no sort of every row.
      " FROM exercise x CROSS JOIN key_stat s ON s.exercise = x.id"
      " ORDER BY x.started, x.member, x.id, s.ch",
      [](JournalStatement& k) {
        const int64_t code = k.integer(2);
        // The file is UTF-8: a character of code page 437 beyond ASCII in its UTF-8 form.
        char utf8[8];
        utf8FromCp437(static_cast<uint8_t>(code), utf8);
        return Fields{k.text(0), k.text(1), std::string(utf8),
                      std::to_string(code), k.text(3), k.text(4), k.text(5), k.text(6),
                      k.text(7), k.text(8)};
      },
      message);
}

// ---- reading ----

// One CSV file read record by record, through the readers' rule (a regular file, opened
// without waiting) and under a size limit.
struct CsvReader {
  std::FILE* in = nullptr;
  std::string path;
  int line = 1;       // of the next record
  int recordLine = 0; // of the record last read
  ~CsvReader() {
    if (in != nullptr) std::fclose(in);
  }
  bool open(const std::string& file, std::string& message) {
    path = file;
    in = openInputStream(path.c_str());
    if (in == nullptr) {
      message = "cannot read " + path + ": " + inputFileReason(errno);
      return false;
    }
    struct stat st {};
    if (::fstat(fileno(in), &st) == 0 && st.st_size > journalCsvMaxBytes) {
      message = path + ": " + std::to_string(st.st_size) + " bytes, more than an import reads (" +
                std::to_string(journalCsvMaxBytes) + ")";
      return false;
    }
    return true;
  }
  // The next record: 1, 0 at the end, -1 (message set) on a quote not closed or text after a
  // closing quote, or a read error.
  int next(Fields& row, std::string& message) {
    row.clear();
    std::string cur;
    bool any = false;  // the record has begun
    recordLine = line;
    for (;;) {
      int c = std::getc(in);
      if (c == EOF) {
        if (std::ferror(in)) {
          message = "cannot read " + path + ": " + std::strerror(errno);
          return -1;
        }
        if (!any && cur.empty()) return 0;
        row.push_back(cur);
        return 1;
      }
      if (c == '"' && cur.empty()) {
        for (;;) {
          c = std::getc(in);
          if (c == EOF) return bad(message);
          if (c == '"') {
            const int after = std::getc(in);
            if (after == '"') {
              cur += '"';
              continue;
            }
            if (after != EOF) std::ungetc(after, in);
            break;
          }
          if (c == '\n') ++line;
          cur += static_cast<char>(c);
        }
        any = true;
        const int after = std::getc(in);
        if (after != EOF) std::ungetc(after, in);
        if (after != EOF && after != ',' && after != '\r' && after != '\n') return bad(message);
        continue;
      }
      if (c == ',') {
        row.push_back(cur);
        cur.clear();
        any = true;
        continue;
      }
      if (c == '\r' || c == '\n') {
        if (c == '\r') {
          const int after = std::getc(in);
          if (after != '\n' && after != EOF) std::ungetc(after, in);
        }
        ++line;
        if (!any && cur.empty()) {  // a blank line
          recordLine = line;
          continue;
        }
        row.push_back(cur);
        return 1;
      }
      cur += static_cast<char>(c);
      any = true;
    }
  }
  // The next record of a table `width` fields wide: as next, a record of another width being
  // an error.
  int nextRow(Fields& row, size_t width, std::string& message) {
    const int rc = next(row, message);
    if (rc != 1 || row.size() == width) return rc;
    message = where() + "the row has a different number of fields";
    return -1;
  }
  int bad(std::string& message) {
    message = path + ":" + std::to_string(line) + ": a quoted field is not closed properly";
    return -1;
  }
  std::string where() const { return path + ":" + std::to_string(recordLine) + ": "; }
};

bool number(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "YYYY-MM-DDTHH:MM:SS.mmmZ", the form the journal writes, of a time that exists.
bool isoTime(const std::string& s) {
  static const char shape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (s.size() != sizeof shape - 1) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
  }
  auto at = [&](size_t from, size_t n) { return std::stoi(s.substr(from, n)); };
  const int year = at(0, 4), month = at(5, 2), day = at(8, 2);
  static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  return at(11, 2) < 24 && at(14, 2) < 60 && at(17, 2) < 60;
}

// The position of each named column in a header; false when one is missing. The identity may
// be missing (files of an older program): its position is then the header's size.
bool columns(const Fields& header, const Fields& names, size_t optional, std::vector<size_t>& at) {
  at.assign(names.size(), 0);
  for (size_t n = 0; n < names.size(); ++n) {
    size_t i = 0;
    while (i < header.size() && header[i] != names[n]) ++i;
    if (i == header.size() && n != optional) return false;
    at[n] = i;
  }
  return true;
}

// A header line with the columns of `names`; false with message set.
bool readHeader(CsvReader& in, const Fields& names, size_t optional, Fields& header,
                std::vector<size_t>& at, std::string& message) {
  const int rc = in.next(header, message);
  if (rc < 0) return false;
  if (rc == 0) {
    message = in.path + ": no header line";
    return false;
  }
  if (columns(header, names, optional, at)) return true;
  message = in.path + ":1: the header lacks a column";
  return false;
}

std::string identityIn(const Fields& f, const std::vector<size_t>& at, size_t column,
                       const std::string& started, const std::string& member) {
  return at[column] < f.size() && !f[at[column]].empty() ? f[at[column]]
                                                         : exerciseIdentityOf(started, member);
}

// The import first copies both files, checked row by row, into tables of the connection's own
// temporary database (which locks nothing of the journal), then merges them in batches of
// exercises, each with its character rows in one short transaction: another writer (the
// program at an exercise's end) never waits long.
const char* const stagingTables =
    "CREATE TEMP TABLE IF NOT EXISTS staged_exercise ("
    " identity TEXT PRIMARY KEY, started, ended, kind, member, title, volume, type_mode,"
    " typing_font, seconds, keys, errors, wpm, accuracy, aim_before, aim_after, finished,"
    " known INTEGER NOT NULL DEFAULT 0);"
    "CREATE TEMP TABLE IF NOT EXISTS staged_key (identity, ch, expected, errors, ms_total,"
    " ms_count, PRIMARY KEY (identity, ch));"
    "CREATE TEMP TABLE IF NOT EXISTS staged_pair (identity, ch, typed, count,"
    " PRIMARY KEY (identity, ch, typed));"
    "DELETE FROM staged_exercise; DELETE FROM staged_key; DELETE FROM staged_pair;";
constexpr int64_t mergeBatch = 500;  // exercises per transaction of the merge

int16_t stageExercises(Journal& j, CsvReader& in, std::string& message) {
  Fields header, f;
  std::vector<size_t> ec;
  if (!readHeader(in, exerciseHeader, identityColumn, header, ec, message)) return journalError;
  JournalStatement st(j.db,
      "INSERT OR IGNORE INTO staged_exercise VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,"
      " ?11, ?12, ?13, ?14, ?15, ?16, ?17, 0)");
  if (!st.ok()) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  static const int numeric[] = {2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const int64_t top[] = {3, 999, 1, 4294967295, 4294967295, 4294967295, 65535, 100,
                                65535, 65535, 1};
  int rc;
  while ((rc = in.nextRow(f, header.size(), message)) == 1) {
    const std::string where = in.where();
    const std::string& started = f[ec[0]];
    const std::string& member = f[ec[3]];
    if (!isoTime(started) || !isoTime(f[ec[1]])) {
      message = where + "a time is not YYYY-MM-DDTHH:MM:SS.mmmZ of a real date";
      return journalError;
    }
    if (member.empty() || member.size() > 12) {
      message = where + "the member name is bad";
      return journalError;
    }
    st.reset();
    st.bind(1, identityIn(f, ec, identityColumn, started, member));
    for (int c : {0, 1, 3, 4, 7}) st.bind(c + 2, f[ec[static_cast<size_t>(c)]]);
    for (size_t n = 0; n < sizeof numeric / sizeof numeric[0]; ++n) {
      int64_t v = 0;
      if (!number(f[ec[static_cast<size_t>(numeric[n])]], numeric[n] == 2 ? 1 : 0, top[n], &v)) {
        message = where + "column " + exerciseHeader[static_cast<size_t>(numeric[n])] +
                  " is not a number in range";
        return journalError;
      }
      st.bind(numeric[n] + 2, v);
    }
    if (st.step() != SQLITE_DONE) {
      message = where + sqlite3_errmsg(j.db);
      return journalError;
    }
  }
  return rc == 0 ? 0 : journalError;
}

int16_t stageKeys(Journal& j, CsvReader& in, std::string& message) {
  Fields header, f;
  std::vector<size_t> kc;
  if (!readHeader(in, keyHeader, keyIdentityColumn, header, kc, message)) return journalError;
  JournalStatement key(j.db, "INSERT OR IGNORE INTO staged_key VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  JournalStatement pair(j.db, "INSERT OR IGNORE INTO staged_pair VALUES (?1, ?2, ?3, ?4)");
  if (!key.ok() || !pair.ok()) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  int rc;
  while ((rc = in.nextRow(f, header.size(), message)) == 1) {
    const std::string where = in.where();
    const std::string identity = identityIn(f, kc, keyIdentityColumn, f[kc[0]], f[kc[1]]);
    int64_t code = 0;
    if (!number(f[kc[3]], keyFirstChar, keyFirstChar + keyCharCount - 1, &code)) {
      message = where + "the code is not a printable character";
      return journalError;
    }
    key.reset();
    key.bind(1, identity);
    key.bind(2, code);
    for (int n = 0; n < 4; ++n) {
      int64_t v = 0;
      if (!number(f[kc[static_cast<size_t>(4 + n)]], 0, 4294967295, &v)) {
        message = where + "column " + keyHeader[static_cast<size_t>(4 + n)] +
                  " is not a number in range";
        return journalError;
      }
      key.bind(3 + n, v);
    }
    std::istringstream pairs(f[kc[8]]);
    std::string one;
    bool ok = key.step() == SQLITE_DONE;
    while (ok && pairs >> one) {
      const size_t colon = one.find(':');
      int64_t typed = 0, count = 0;
      if (colon == std::string::npos ||
          !number(one.substr(0, colon), keyFirstChar, keyFirstChar + keyCharCount - 1, &typed) ||
          !number(one.substr(colon + 1), 1, 4294967295, &count)) {
        message = where + "typed_instead is not a list of CODE:COUNT";
        return journalError;
      }
      pair.reset();
      pair.bind(1, identity);
      pair.bind(2, code);
      pair.bind(3, typed);
      pair.bind(4, count);
      ok = pair.step() == SQLITE_DONE;
    }
    if (!ok) {
      message = where + sqlite3_errmsg(j.db);
      return journalError;
    }
  }
  return rc == 0 ? 0 : journalError;
}

// The staged exercises not in the journal yet, with their character rows, `mergeBatch` at a
// time. added counts the exercises added.
int16_t mergeStaged(Journal& j, int& added, std::string& message) {
  JournalStatement last(j.db, "SELECT IFNULL(MAX(rowid), 0) FROM staged_exercise");
  if (last.step() != SQLITE_ROW) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  const int64_t rows = last.integer(0);
  static const char* const steps[] = {
      "UPDATE staged_exercise SET known = 1 WHERE rowid BETWEEN ?1 AND ?2"
      " AND identity IN (SELECT identity FROM main.exercise)",
      "INSERT INTO main.exercise (identity, started, ended, kind, member, title, volume,"
      " type_mode, typing_font, seconds, keys, errors, wpm, accuracy, aim_before, aim_after,"
      " finished) SELECT identity, started, ended, kind, member, title, volume, type_mode,"
      " typing_font, seconds, keys, errors, wpm, accuracy, aim_before, aim_after, finished"
      " FROM staged_exercise WHERE rowid BETWEEN ?1 AND ?2 AND known = 0 ORDER BY rowid",
      "INSERT INTO main.key_stat (exercise, ch, expected, errors, ms_total, ms_count, started)"
      " SELECT x.id, k.ch, k.expected, k.errors, k.ms_total, k.ms_count, x.started"
      " FROM staged_exercise s JOIN staged_key k ON k.identity = s.identity"
      " JOIN main.exercise x ON x.identity = s.identity"
      " WHERE s.rowid BETWEEN ?1 AND ?2 AND s.known = 0",
      "INSERT INTO main.key_instead (exercise, ch, typed, count)"
      " SELECT x.id, p.ch, p.typed, p.count"
      " FROM staged_exercise s JOIN staged_pair p ON p.identity = s.identity"
      " JOIN staged_key k ON k.identity = p.identity AND k.ch = p.ch"
      " JOIN main.exercise x ON x.identity = s.identity"
      " WHERE s.rowid BETWEEN ?1 AND ?2 AND s.known = 0"};
  for (int64_t from = 1; from <= rows; from += mergeBatch) {
    if (!journalExec(j.db, "BEGIN IMMEDIATE")) {
      message = sqlite3_errmsg(j.db);
      return journalError;
    }
    bool ok = true;
    int batchAdded = 0;
    for (size_t n = 0; ok && n < sizeof steps / sizeof steps[0]; ++n) {
      JournalStatement st(j.db, steps[n]);
      st.bind(1, from);
      st.bind(2, from + mergeBatch - 1);
      ok = st.step() == SQLITE_DONE;
      if (ok && n == 1) batchAdded = sqlite3_changes(j.db);
    }
    if (!ok || !journalExec(j.db, "COMMIT")) {
      message = sqlite3_errmsg(j.db);
      journalExec(j.db, "ROLLBACK");
      return journalError;
    }
    added += batchAdded;
  }
  return 0;
}

}  // namespace

int16_t exportJournalCsv(Journal& j, const std::string& dir, std::string& message) {
  if (j.db == nullptr) {
    message = "no journal open";
    return journalError;
  }
  if (!exportFolder(dir, message)) return journalError;
  if (exportExercises(j, dir, message) != 0) return journalError;
  return exportKeys(j, dir, message);
}

int16_t importJournalCsv(Journal& j, const std::string& dir, int& added, std::string& message) {
  added = 0;
  if (j.db == nullptr || j.readOnly) {
    message = j.db == nullptr ? "no journal open" : "the journal is read-only";
    return journalError;
  }
  CsvReader exercises, keys;
  if (!exercises.open(joinPath(dir, "exercises.csv"), message) ||
      !keys.open(joinPath(dir, "keys.csv"), message))
    return journalError;
  // Both files are checked whole before anything goes into the journal: a bad row adds nothing.
  if (!journalExec(j.db, stagingTables) || !journalExec(j.db, "BEGIN")) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  int16_t rc = stageExercises(j, exercises, message);
  if (rc == 0) rc = stageKeys(j, keys, message);
  if (rc == 0 && !journalExec(j.db, "COMMIT")) {
    message = sqlite3_errmsg(j.db);
    rc = journalError;
  }
  if (rc != 0) journalExec(j.db, "ROLLBACK");
  if (rc == 0) rc = mergeStaged(j, added, message);
  journalExec(j.db, "DELETE FROM staged_exercise; DELETE FROM staged_key; DELETE FROM staged_pair;");
  return rc;
}
