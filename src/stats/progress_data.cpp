// SPDX-License-Identifier: GPL-3.0-or-later
// What the Progress pages show, read from the journal once when they open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <string>
#include <vector>

#include "data/courses.h"
#include "data/journal.h"
#include "stats/progress.h"

namespace {

// "YYYY-MM-DD" as days since 1970-01-01; false when it is not a date.
bool parseDay(const std::string& date, int32_t& day) {
  int y = 0, m = 0, d = 0;
  // The month range matters to the arithmetic below. On failure `day` is left as it was.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
      d > 31)
    return false;
  // Years are counted from March, so a leap day falls at the end of its year and January and
  // February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates towards zero, so a negative year is shifted by 399 first to round down: -1
  // gives era -1 and yoe 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Days since 1 March: months from March on give 0, 31, 61, 92 and so on, without a table.
  const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and
  // 584388 + 135080 - 719468 = 0.
  day = era * 146097 + doe - 719468;
  return true;
}

// "2026-03-01T09:30:00.000Z" (UTC) as the learner's local "2026-03-01 09:30".
void localStart(const std::string& iso, char out[17]) {
  std::tm utc{};
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6) {
    // Text that doesn't give all six numbers is shown as it stands, cut to 16 characters.
    std::snprintf(out, 17, "%.16s", iso.c_str());
    return;
  }
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm takes the fields as UTC, where mktime would take them as local time. The conversion
  // back can move the date as well as the hour.
  const std::time_t t = timegm(&utc);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", (local.tm_year + 1900) % 10000,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  std::snprintf(out, 17, "%.16s", text);
}

// The limits come before the cast, since a double outside the range of uint16_t has no defined
// conversion. Fractions are dropped: 62.9 gives 62.
uint16_t clampWpm(double wpm) {
  if (wpm <= 0) return 0;
  return wpm >= 999 ? 999 : static_cast<uint16_t>(wpm);
}

// The practice volume in use: the number of "PRACnnn.GXL".
int currentVolume(const AppContext& ctx) {
  int volume = 0;
  return std::sscanf(ctx.libPractice.fileName + 4, "%3d", &volume) == 1 ? volume : 0;
}

// A finished Test ticks its passage and counts for its best figures, as a Practice of it does.
void addTestBests(ProgressData& data, int volume) {
  std::vector<JournalMemberBest> tests;
  if (journalTestBests(journal, tests) != 0) return;
  for (const JournalMemberBest& t : tests) {
    if (t.volume != volume) continue;
    ProgressMember* m = nullptr;
    for (int16_t i = 0; i < data.memberCount && m == nullptr; ++i)
      if (data.members[i].kind == kindPractice &&
          strcasecmp(data.members[i].member, t.member.c_str()) == 0)
        m = &data.members[i];
    if (m == nullptr) {
      // A full table skips this passage but goes on, as a later one may already have its row.
      if (data.memberCount >= progressCourseMax) continue;
      m = &data.members[data.memberCount++];
      *m = ProgressMember{};
      std::snprintf(m->member, sizeof m->member, "%.12s", t.member.c_str());
      m->kind = kindPractice;
    }
    // An unfinished Test still leaves its row, which the course page shows as tried.
    if (!t.finished) continue;
    m->finished = 1;
    const uint16_t wpm = clampWpm(t.bestWpm);
    // Speed and accuracy are raised separately, so the two may come from different tries.
    if (wpm > m->bestWpm) m->bestWpm = wpm;
    if (t.bestAccuracy > m->bestAccuracy) m->bestAccuracy = static_cast<int16_t>(t.bestAccuracy);
  }
}

}  // namespace

// A query that fails leaves its part of `data` empty, and the result is still 0.
int16_t loadProgressData(const AppContext& ctx, ProgressData& data) {
  data = ProgressData{};
  if (journal.db == nullptr) return 0;

  std::vector<JournalDay> days;
  if (journalFinishedDays(journal, progressDays, days) == 0) {
    for (const JournalDay& d : days) {
      ProgressDay& p = data.days[data.dayCount];
      if (data.dayCount >= progressDays || !parseDay(d.date, p.day)) continue;
      p.wpm = clampWpm(d.wpm);
      p.accuracy = static_cast<int16_t>(d.accuracy);
      p.seconds = d.seconds;
      // Counted only once filled, so a refused date leaves its slot to the next day.
      ++data.dayCount;
    }
  }

  std::vector<JournalExercise> recent;
  if (journalRecent(journal, 0, progressRecentMax, recent) == 0) {
    for (const JournalExercise& e : recent) {
      if (data.recentCount >= progressRecentMax) break;
      ProgressExercise& p = data.recent[data.recentCount++];
      localStart(e.started, p.start);
      p.kind = static_cast<int16_t>(e.kind);
      std::snprintf(p.title, sizeof p.title, "%s", e.title.c_str());
      p.seconds = e.seconds;
      p.wpm = clampWpm(e.speedWpm);
      p.accuracy = static_cast<int16_t>(e.accuracy);
      p.finished = e.finished ? 1 : 0;
    }
  }

  std::vector<JournalKeyStat> keys;
  if (journalKeyStats(journal, keys) == 0) {
    for (const JournalKeyStat& k : keys) {
      // The table starts at the space: 'A' (65) goes to index 33. Control characters and DEL have
      // no place in it.
      if (k.ch < 32 || k.ch == 127) continue;
      ProgressChar& c = data.chars[k.ch - 32];
      c.expected = k.keystrokes;
      c.errors = k.errors;
      // Rounded to the nearest millisecond, 249.6 to 250. The speed bands read 0 as never timed.
      c.averageMs = k.averageMs > 0 ? static_cast<uint32_t>(k.averageMs + 0.5) : 0;
      c.typedInstead = k.typedInstead;
    }
  }

  // The best figures give the lessons finished too: the highest of them says which letters
  // the Weak keys lesson may use.
  std::vector<JournalMemberBest> bests;
  const int volume = currentVolume(ctx);
  const int course = courseNumber(ctx.libLesson.fileName);  // the lessons of the course in use
  if (journalMemberBests(journal, bests) == 0) {
    for (const JournalMemberBest& b : bests) {
      int n = 0;
      if (b.kind == kindLesson && b.volume != course) continue;
      // The starred fields match "LES" in either case without being stored or counted, so a result
      // of 1 means the number was read: "LES012" gives 12.
      if (b.kind == kindLesson && b.finished &&
          std::sscanf(b.member.c_str(), "%*1[lL]%*1[eE]%*1[sS]%3d", &n) == 1 && n > data.lastLesson)
        data.lastLesson = static_cast<int16_t>(n);
      // Tested after lastLesson is updated, so a full table doesn't hold that back.
      if (data.memberCount >= progressCourseMax) continue;
      if (b.kind == kindPractice && b.volume != volume) continue;
      ProgressMember& m = data.members[data.memberCount++];
      std::snprintf(m.member, sizeof m.member, "%.12s", b.member.c_str());
      m.kind = static_cast<int16_t>(b.kind);
      m.finished = b.finished ? 1 : 0;
      m.bestWpm = clampWpm(b.bestWpm);
      m.bestAccuracy = static_cast<int16_t>(b.bestAccuracy);
    }
  }
  // Must follow the loop above: it raises the passage rows made there and adds only those not
  // found.
  addTestBests(data, volume);
  return 0;
}
