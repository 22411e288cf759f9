// The journal as two CSV files (RFC 4180: CRLF line ends, a header line, fields with a comma,
// a quote, a line break or a blank at either end in double quotes, quotes doubled) and back.
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "app/files.h"
#include "data/journal.h"
#include "data/journal_sql.h"

namespace {

const std::vector<std::string> exerciseHeader = {
    "started", "ended", "kind", "member", "title", "volume", "type_mode", "typing_font",
    "seconds", "keys", "errors", "speed_wpm", "accuracy", "aim_before", "aim_after", "finished"};
const std::vector<std::string> keyHeader = {"started", "member", "char", "code", "expected",
                                            "errors", "ms_total", "ms_count", "typed_instead"};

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

void addRow(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += field(fields[i]);
  }
  out += "\r\n";
}

int16_t writeOut(const std::string& dir, const char* name, const std::string& text,
                 std::string& message) {
  const int rc = writeFileAtomic(dir, name, text.data(), text.size());
  if (rc == 0) return 0;
  message = "cannot write " + joinPath(dir, name) + ": " + std::strerror(-rc);
  return journalError;
}

// Splits RFC 4180 text into records of fields. False (with the line in *badLine) on a quote
// that is not closed or text after a closing quote.
bool parseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows, int* badLine) {
  rows.clear();
  std::vector<std::string> row;
  std::string cur;
  int line = 1;
  size_t i = 0;
  bool any = false;  // the record has begun
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && cur.empty()) {
      ++i;
      for (;;) {
        if (i >= text.size()) {
          *badLine = line;
          return false;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cur += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') ++line;
        cur += text[i++];
      }
      any = true;
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        *badLine = line;
        return false;
      }
      continue;
    }
    if (c == ',') {
      row.push_back(cur);
      cur.clear();
      any = true;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      if (any || !cur.empty()) {
        row.push_back(cur);
        rows.push_back(row);
      }
      row.clear();
      cur.clear();
      any = false;
      ++line;
      continue;
    }
    cur += c;
    any = true;
    ++i;
  }
  if (any || !cur.empty()) {
    row.push_back(cur);
    rows.push_back(row);
  }
  return true;
}

bool readWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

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

// "YYYY-MM-DDTHH:MM:SS.mmmZ", the form the journal writes.
bool isoTime(const std::string& s) {
  static const char shape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (s.size() != sizeof shape - 1) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
  }
  return true;
}

// The position of each named column in a header; false when one is missing.
bool columns(const std::vector<std::string>& header, const std::vector<std::string>& names,
             std::vector<size_t>& at) {
  at.assign(names.size(), 0);
  for (size_t n = 0; n < names.size(); ++n) {
    size_t i = 0;
    while (i < header.size() && header[i] != names[n]) ++i;
    if (i == header.size()) return false;
    at[n] = i;
  }
  return true;
}

}  // namespace

int16_t exportJournalCsv(Journal& j, const std::string& dir, std::string& message) {
  if (j.db == nullptr) {
    message = "no journal open";
    return journalError;
  }
  std::string ex;
  addRow(ex, exerciseHeader);
  JournalStatement e(j.db,
      "SELECT started, ended, kind, member, title, volume, type_mode, typing_font, seconds,"
      " keys, errors, wpm, accuracy, aim_before, aim_after, finished"
      " FROM exercise ORDER BY started, member");
  if (!e.ok()) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  int rc;
  while ((rc = e.step()) == SQLITE_ROW) {
    std::vector<std::string> f;
    for (int c = 0; c < 16; ++c) f.push_back(e.text(c));
    addRow(ex, f);
  }
  if (rc != SQLITE_DONE) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  std::string keys;
  addRow(keys, keyHeader);
  JournalStatement k(j.db,
      "SELECT x.started, x.member, s.ch, s.expected, s.errors, s.ms_total, s.ms_count,"
      " (SELECT group_concat(typed || ':' || count, ' ') FROM"
      "   (SELECT typed, count FROM key_instead i WHERE i.exercise = s.exercise AND i.ch = s.ch"
      "    ORDER BY typed))"
      " FROM key_stat s JOIN exercise x ON x.id = s.exercise ORDER BY x.started, x.member, s.ch");
  if (!k.ok()) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  while ((rc = k.step()) == SQLITE_ROW) {
    const int64_t code = k.integer(2);
    addRow(keys, {k.text(0), k.text(1), std::string(1, static_cast<char>(code)),
                  std::to_string(code), k.text(3), k.text(4), k.text(5), k.text(6), k.text(7)});
  }
  if (rc != SQLITE_DONE) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  if (writeOut(dir, "exercises.csv", ex, message) != 0) return journalError;
  return writeOut(dir, "keys.csv", keys, message);
}

int16_t importJournalCsv(Journal& j, const std::string& dir, int& added, std::string& message) {
  added = 0;
  if (j.db == nullptr || j.readOnly) {
    message = j.db == nullptr ? "no journal open" : "the journal is read-only";
    return journalError;
  }
  std::vector<std::vector<std::string>> exRows, keyRows;
  for (auto [name, rows] : {std::pair{"exercises.csv", &exRows}, std::pair{"keys.csv", &keyRows}}) {
    const std::string path = joinPath(dir, name);
    std::string text;
    if (!readWhole(path, text)) {
      message = "cannot read " + path + ": " + std::strerror(errno);
      return journalError;
    }
    int bad = 0;
    if (!parseCsv(text, *rows, &bad)) {
      message = path + ":" + std::to_string(bad) + ": a quoted field is not closed properly";
      return journalError;
    }
    if (rows->empty()) {
      message = path + ": no header line";
      return journalError;
    }
  }
  std::vector<size_t> ec, kc;
  if (!columns(exRows[0], exerciseHeader, ec)) {
    message = joinPath(dir, "exercises.csv") + ":1: the header lacks a column";
    return journalError;
  }
  if (!columns(keyRows[0], keyHeader, kc)) {
    message = joinPath(dir, "keys.csv") + ":1: the header lacks a column";
    return journalError;
  }
  if (!journalExec(j.db, "BEGIN IMMEDIATE")) {
    message = sqlite3_errmsg(j.db);
    return journalError;
  }
  auto fail = [&](const std::string& why) {
    message = why;
    journalExec(j.db, "ROLLBACK");
    added = 0;
    return journalError;
  };
  // Rows are taken by their line in the file (a record is one line: the journal writes no
  // line break inside a field).
  std::map<std::pair<std::string, std::string>, int64_t> newIds;
  for (size_t r = 1; r < exRows.size(); ++r) {
    const std::vector<std::string>& f = exRows[r];
    const std::string where = joinPath(dir, "exercises.csv") + ":" + std::to_string(r + 1) + ": ";
    if (f.size() != exRows[0].size()) return fail(where + "the row has a different number of fields");
    JournalExercise e;
    int64_t v[16] = {};
    e.started = f[ec[0]];
    e.ended = f[ec[1]];
    e.member = f[ec[3]];
    e.title = f[ec[4]];
    e.typingFont = f[ec[7]];
    if (!isoTime(e.started) || !isoTime(e.ended))
      return fail(where + "a time is not YYYY-MM-DDTHH:MM:SS.mmmZ");
    if (e.member.empty() || e.member.size() > 12) return fail(where + "the member name is bad");
    const int numeric[] = {2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    const int64_t top[] = {3, 999, 1, 4294967295, 4294967295, 4294967295, 65535, 100, 65535,
                           65535, 1};
    for (size_t n = 0; n < sizeof numeric / sizeof numeric[0]; ++n) {
      if (!number(f[ec[numeric[n]]], numeric[n] == 2 ? 1 : 0, top[n], &v[numeric[n]]))
        return fail(where + "column " + exerciseHeader[numeric[n]] + " is not a number in range");
    }
    e.kind = static_cast<int>(v[2]);
    e.volume = static_cast<int>(v[5]);
    e.typeMode = static_cast<int>(v[6]);
    e.seconds = static_cast<uint32_t>(v[8]);
    e.keys = static_cast<uint32_t>(v[9]);
    e.errors = static_cast<uint32_t>(v[10]);
    e.speedWpm = static_cast<int>(v[11]);
    e.accuracy = static_cast<int>(v[12]);
    e.aimBefore = static_cast<int>(v[13]);
    e.aimAfter = static_cast<int>(v[14]);
    e.finished = v[15] != 0;
    int64_t id = 0;
    if (!journalInsertExercise(j.db, e, &id)) return fail(where + sqlite3_errmsg(j.db));
    if (id != 0) {
      newIds[{e.started, e.member}] = id;
      ++added;
    }
  }
  JournalKeyWriter writer(j.db);
  for (size_t r = 1; r < keyRows.size(); ++r) {
    const std::vector<std::string>& f = keyRows[r];
    const std::string where = joinPath(dir, "keys.csv") + ":" + std::to_string(r + 1) + ": ";
    if (f.size() != keyRows[0].size()) return fail(where + "the row has a different number of fields");
    const auto it = newIds.find({f[kc[0]], f[kc[1]]});
    if (it == newIds.end()) continue;  // an exercise already in the journal, or not in the file
    JournalKeyRow row;
    int64_t code = 0, v[4] = {};
    if (!number(f[kc[3]], keyFirstChar, keyFirstChar + keyCharCount - 1, &code))
      return fail(where + "the code is not a printable character");
    for (int n = 0; n < 4; ++n) {
      if (!number(f[kc[4 + n]], 0, 4294967295, &v[n]))
        return fail(where + "column " + keyHeader[4 + n] + " is not a number in range");
    }
    row.ch = static_cast<int>(code);
    row.expected = static_cast<uint32_t>(v[0]);
    row.errors = static_cast<uint32_t>(v[1]);
    row.msTotal = static_cast<uint32_t>(v[2]);
    row.msCount = static_cast<uint32_t>(v[3]);
    std::istringstream pairs(f[kc[8]]);
    std::string pair;
    while (pairs >> pair) {
      const size_t colon = pair.find(':');
      int64_t typed = 0, count = 0;
      if (colon == std::string::npos ||
          !number(pair.substr(0, colon), keyFirstChar, keyFirstChar + keyCharCount - 1, &typed) ||
          !number(pair.substr(colon + 1), 1, 4294967295, &count))
        return fail(where + "typed_instead is not a list of CODE:COUNT");
      row.instead[typed - keyFirstChar] = static_cast<uint32_t>(count);
    }
    if (!writer.write(it->second, f[kc[0]], row)) return fail(where + sqlite3_errmsg(j.db));
  }
  if (!journalExec(j.db, "COMMIT")) return fail(sqlite3_errmsg(j.db));
  return 0;
}
