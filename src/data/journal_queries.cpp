// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's read queries, for the Progress pages and the summary. Each reads only what its
// page shows: the days by the start index, a character's newest rows by its own index.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "data/figures.h"
#include "data/journal.h"
#include "data/journal_sql.h"

namespace {

constexpr uint32_t keyWindow = 1000;  // a character's error rate is over its newest keystrokes

const char* const exerciseColumns =
    "id, started, ended, kind, member, title, volume, type_mode, typing_font, seconds, keys,"
    " errors, wpm, accuracy, aim_before, aim_after, finished";

JournalExercise readExercise(JournalStatement& st) {
  JournalExercise e;
  e.id = st.integer(0);
  e.started = st.text(1);
  e.ended = st.text(2);
  e.kind = static_cast<int>(st.integer(3));
  e.member = st.text(4);
  e.title = st.text(5);
  e.volume = static_cast<int>(st.integer(6));
  e.typeMode = static_cast<int>(st.integer(7));
  e.typingFont = st.text(8);
  e.seconds = static_cast<uint32_t>(st.integer(9));
  e.keys = static_cast<uint32_t>(st.integer(10));
  e.errors = static_cast<uint32_t>(st.integer(11));
  e.speedWpm = static_cast<int>(st.integer(12));
  e.accuracy = static_cast<int>(st.integer(13));
  e.aimBefore = static_cast<int>(st.integer(14));
  e.aimAfter = static_cast<int>(st.integer(15));
  e.finished = st.integer(16) != 0;
  return e;
}

// The local date `back` calendar days before the day of epochMs.
std::string localDate(int64_t epochMs, int back) {
  const time_t s = static_cast<time_t>(epochMs / 1000);
  tm t{};
  localtime_r(&s, &t);
  // Noon of the day, moved back by whole days: a summer-time change cannot skip a date.
  t.tm_hour = 12;
  t.tm_min = t.tm_sec = 0;
  t.tm_mday -= back;
  t.tm_isdst = -1;
  const time_t moved = mktime(&t);
  localtime_r(&moved, &t);
  char out[48];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return out;
}

// A journal not made yet has no exercises; one that failed to open is a failure.
int16_t notOpen(const Journal& j) { return j.failed ? journalError : 0; }

}  // namespace

namespace {

// The last maxDays days of the exercises that `filter` (an SQL condition of ours) takes, newest
// first. The days are found from the newest exercise back, by the start index, until one of a
// day older than the last asked for: only those rows are then grouped, not the whole table.
int16_t readDays(Journal& j, const char* filter, int maxDays, std::vector<JournalDay>& out) {
  out.clear();
  if (j.db == nullptr) return notOpen(j);
  const std::string walkSql = std::string("SELECT date(started, 'localtime'), started FROM exercise"
                                          " WHERE ") + filter + " ORDER BY started DESC";
  JournalStatement walk(j.db, walkSql.c_str());
  if (!walk.ok()) return journalError;
  std::string from, lastDay;
  int seen = 0, rc;
  while ((rc = walk.step()) == SQLITE_ROW) {
    const std::string day = walk.text(0);
    if (day != lastDay && ++seen > maxDays) break;
    lastDay = day;
    from = walk.text(1);
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return journalError;
  if (from.empty()) return 0;
  const std::string sql =
      std::string("SELECT date(started, 'localtime') AS day, COUNT(*), SUM(seconds), SUM(keys),"
                  " SUM(errors) FROM exercise WHERE ") + filter +
      " AND started >= ?2 GROUP BY day ORDER BY day DESC LIMIT ?1";
  JournalStatement st(j.db, sql.c_str());
  if (!st.ok()) return journalError;
  st.bind(1, maxDays);
  st.bind(2, from);
  while ((rc = st.step()) == SQLITE_ROW) {
    JournalDay d;
    d.date = st.text(0);
    d.exercises = static_cast<int>(st.integer(1));
    d.seconds = static_cast<uint32_t>(st.integer(2));
    d.keys = static_cast<uint32_t>(st.integer(3));
    d.errors = static_cast<uint32_t>(st.integer(4));
    d.wpm = wordsPerMinute(d.keys, d.errors, d.seconds);
    d.accuracy = accuracyPercent(d.keys, d.errors);
    out.insert(out.begin(), d);
  }
  return rc == SQLITE_DONE ? 0 : journalError;
}

}  // namespace

int16_t journalDays(Journal& j, int maxDays, std::vector<JournalDay>& out) {
  return readDays(j, "seconds > 0", maxDays, out);
}

int16_t journalFinishedDays(Journal& j, int maxDays, std::vector<JournalDay>& out) {
  return readDays(j, "seconds > 0 AND finished", maxDays, out);
}

int16_t journalRecent(Journal& j, int offset, int count, std::vector<JournalExercise>& out,
                      int* total) {
  out.clear();
  if (total != nullptr) *total = 0;
  if (j.db == nullptr) return notOpen(j);
  const std::string sql = std::string("SELECT ") + exerciseColumns +
                          " FROM exercise ORDER BY started DESC, id DESC LIMIT ?1 OFFSET ?2";
  JournalStatement st(j.db, sql.c_str());
  if (!st.ok()) return journalError;
  st.bind(1, count);
  st.bind(2, offset);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) out.push_back(readExercise(st));
  if (rc != SQLITE_DONE) return journalError;
  if (total != nullptr) {
    JournalStatement n(j.db, "SELECT COUNT(*) FROM exercise");
    if (n.step() != SQLITE_ROW) return journalError;
    *total = static_cast<int>(n.integer(0));
  }
  return 0;
}

int16_t journalKeyStats(Journal& j, std::vector<JournalKeyStat>& out) {
  out.clear();
  if (j.db == nullptr) return notOpen(j);
  JournalStatement rows(j.db,
      "SELECT expected, errors, ms_total, ms_count, exercise FROM key_stat"
      " WHERE ch = ?1 ORDER BY started DESC, exercise DESC");
  JournalStatement pairs(j.db,
      "SELECT typed, count FROM key_instead WHERE exercise = ?1 AND ch = ?2");
  if (!rows.ok() || !pairs.ok()) return journalError;
  for (int ch = keyFirstChar; ch < keyFirstChar + keyCharCount; ++ch) {
    rows.reset();
    rows.bind(1, ch);
    JournalKeyStat k;
    k.ch = static_cast<uint8_t>(ch);
    uint64_t msTotal = 0, msCount = 0;
    uint32_t instead[keyCharCount] = {};
    int rc = SQLITE_DONE;
    while (k.keystrokes < keyWindow && (rc = rows.step()) == SQLITE_ROW) {
      k.keystrokes += static_cast<uint32_t>(rows.integer(0));
      const uint32_t errors = static_cast<uint32_t>(rows.integer(1));
      k.errors += errors;
      msTotal += static_cast<uint64_t>(rows.integer(2));
      msCount += static_cast<uint64_t>(rows.integer(3));
      if (errors == 0) continue;
      pairs.reset();
      pairs.bind(1, rows.integer(4));
      pairs.bind(2, ch);
      while ((rc = pairs.step()) == SQLITE_ROW) {
        const int typed = static_cast<int>(pairs.integer(0)) - keyFirstChar;
        if (typed >= 0 && typed < keyCharCount) instead[typed] += static_cast<uint32_t>(pairs.integer(1));
      }
      if (rc != SQLITE_DONE) return journalError;
    }
    if (k.keystrokes < keyWindow && rc != SQLITE_DONE) return journalError;
    if (k.keystrokes == 0 && k.errors == 0) continue;
    k.errorRate = k.keystrokes == 0 ? 1.0 : static_cast<double>(k.errors) / k.keystrokes;
    if (k.errorRate > 1.0) k.errorRate = 1.0;
    k.averageMs = msCount == 0 ? 0 : static_cast<double>(msTotal) / static_cast<double>(msCount);
    uint32_t most = 0;
    for (int i = 0; i < keyCharCount; ++i) {
      if (instead[i] > most) {
        most = instead[i];
        k.typedInstead = static_cast<uint8_t>(i + keyFirstChar);
      }
    }
    out.push_back(k);
  }
  return 0;
}

int16_t journalWeakestKeys(Journal& j, int n, std::vector<JournalKeyStat>& out) {
  std::vector<JournalKeyStat> all;
  out.clear();
  const int16_t rc = journalKeyStats(j, all);
  if (rc != 0) return rc;
  for (const JournalKeyStat& k : all)
    if (k.errors > 0) out.push_back(k);
  std::stable_sort(out.begin(), out.end(), [](const JournalKeyStat& a, const JournalKeyStat& b) {
    if (a.errorRate != b.errorRate) return a.errorRate > b.errorRate;
    if (a.errors != b.errors) return a.errors > b.errors;
    return a.ch < b.ch;
  });
  if (n >= 0 && out.size() > static_cast<size_t>(n)) out.resize(static_cast<size_t>(n));
  return 0;
}

int16_t journalMemberBests(Journal& j, std::vector<JournalMemberBest>& out) {
  out.clear();
  if (j.db == nullptr) return notOpen(j);
  // Kept up to date as each exercise is added (the schema's member_best). A lesson belongs to
  // its course (the volume field of a lesson's row holds the course's number, 0 the
  // hand-written one), a practice passage to its volume.
  JournalStatement st(j.db,
      "SELECT kind, volume, member, title, best_wpm, best_accuracy, done, times"
      " FROM member_best WHERE kind IN (1, 2) ORDER BY kind, volume, member");
  if (!st.ok()) return journalError;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    JournalMemberBest b;
    b.kind = static_cast<int>(st.integer(0));
    b.volume = static_cast<int>(st.integer(1));
    b.member = st.text(2);
    b.title = st.text(3);
    b.bestWpm = static_cast<int>(st.integer(4));
    b.bestAccuracy = static_cast<int>(st.integer(5));
    b.finished = st.integer(6) != 0;
    b.times = static_cast<int>(st.integer(7));
    out.push_back(b);
  }
  return rc == SQLITE_DONE ? 0 : journalError;
}

int16_t journalTestBests(Journal& j, std::vector<JournalMemberBest>& out) {
  out.clear();
  if (j.db == nullptr) return notOpen(j);
  // A Test names its passage in either case ("PRAC005.txt" from the menu): the best figures of
  // both spellings (the schema's member_best) go together.
  JournalStatement st(j.db,
      "SELECT volume, UPPER(member), MAX(best_wpm), MAX(best_accuracy), MAX(done), SUM(times)"
      " FROM member_best WHERE kind = 3 GROUP BY volume, UPPER(member) ORDER BY volume, 2");
  if (!st.ok()) return journalError;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    JournalMemberBest b;
    b.kind = 3;
    b.volume = static_cast<int>(st.integer(0));
    b.member = st.text(1);
    b.bestWpm = static_cast<int>(st.integer(2));
    b.bestAccuracy = static_cast<int>(st.integer(3));
    b.finished = st.integer(4) != 0;
    b.times = static_cast<int>(st.integer(5));
    out.push_back(b);
  }
  return rc == SQLITE_DONE ? 0 : journalError;
}

int16_t journalFinishedLessons(Journal& j, std::vector<std::string>& members, int course) {
  members.clear();
  if (j.db == nullptr) return notOpen(j);
  JournalStatement st(j.db,
      "SELECT DISTINCT lower(member) FROM member_best WHERE kind = 1 AND done AND volume = ?1"
      " ORDER BY 1");
  if (!st.ok()) return journalError;
  st.bind(1, course);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) members.push_back(st.text(0));
  return rc == SQLITE_DONE ? 0 : journalError;
}

int journalFirstUnfinishedLesson(Journal& j, const std::vector<std::string>& lessons, int course) {
  if (j.db == nullptr) return j.failed ? -1 : 0;
  JournalStatement st(j.db,
      "SELECT 1 FROM member_best WHERE kind = 1 AND done AND lower(member) = lower(?1)"
      " AND volume = ?2 LIMIT 1");
  if (!st.ok()) return -1;
  for (size_t i = 0; i < lessons.size(); ++i) {
    st.reset();
    st.bind(1, lessons[i]);
    st.bind(2, course);
    const int rc = st.step();
    if (rc == SQLITE_DONE) return static_cast<int>(i);
    if (rc != SQLITE_ROW) return -1;
  }
  return static_cast<int>(lessons.size());
}

int16_t journalTotals(Journal& j, int64_t nowMs, int days, JournalTotals& total,
                      std::vector<std::pair<std::string, JournalTotals>>& perDay) {
  total = JournalTotals{};
  perDay.clear();
  if (j.db == nullptr) return notOpen(j);
  auto read = [](JournalStatement& st, JournalTotals& t) {
    t.exercises = static_cast<int>(st.integer(0));
    t.finished = static_cast<int>(st.integer(1));
    t.seconds = static_cast<uint64_t>(st.real(2));
    t.keys = static_cast<uint64_t>(st.real(3));
    t.errors = static_cast<uint64_t>(st.real(4));
  };
  JournalStatement all(j.db,
      "SELECT COUNT(*), TOTAL(finished), TOTAL(seconds), TOTAL(keys), TOTAL(errors) FROM exercise");
  if (all.step() != SQLITE_ROW) return journalError;
  read(all, total);
  // Each day from the oldest: its local date, then its figures (the start index narrows the
  // rows to a window a day wider than asked, since local and UTC dates differ by up to a day).
  JournalStatement day(j.db,
      "SELECT COUNT(*), TOTAL(finished), TOTAL(seconds), TOTAL(keys), TOTAL(errors)"
      " FROM exercise WHERE started >= ?2 AND date(started, 'localtime') = ?1");
  if (!day.ok()) return journalError;
  for (int back = days - 1; back >= 0; --back) {
    const int64_t at = nowMs - static_cast<int64_t>(back) * 86400000;
    const std::string date = localDate(nowMs, back);
    day.reset();
    day.bind(1, date);
    day.bind(2, isoUtc(at - 2 * 86400000LL).substr(0, 10));
    if (day.step() != SQLITE_ROW) return journalError;
    JournalTotals t;
    read(day, t);
    perDay.emplace_back(date, t);
  }
  return 0;
}
