// SPDX-License-Identifier: GPL-3.0-or-later
// The journal end to end: exercises typed through the program on several days land in
// "JOURNAL.DB" with the figures "USER.DAT" gained, and the characters typed wrong with what
// was typed instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/context.h"
#include "data/figures.h"
#include "data/journal.h"
#include "data/settings.h"
#include "support/robust_replay.h"

namespace {

using fixtures::Bytes;

// From the main menu into the first lesson.
const char* const lessonOne = "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ngap 300\n";

// The learner's files before the run: no introduction, Drill or Normal mode, and an aim far
// above any speed here, so that no congratulation comes between the lesson and its results.
UserRecord prepare(const robust::Course& app, uint8_t typeMode) {
  Settings s = shell::defaults();
  s.showIntro = 0;
  s.typeMode = typeMode;
  app.writeSettingsFile(s);
  UserRecord u{};
  std::memcpy(u.tag, "USR", 4);
  u.aimWpm = 200;
  u.totalSeconds = 1000;
  u.totalKeys = 5000;
  u.totalErrors = 70;
  uint8_t b[userRecordFileSize];
  encodeUserRecord(u, b);
  fixtures::writeFile(app.file("USER.DAT"), Bytes(b, b + sizeof b));
  return u;
}

struct Read {
  Journal j;
  explicit Read(const std::string& path) { EXPECT_EQ(openJournal(j, path), 0) << path; }
  ~Read() { closeJournal(j); }
};

}  // namespace

TEST(ExerciseJournal, ThreeExercisesOnTwoDaysAddUpToWhatUserDatGained) {
  setenv("TZ", "UTC", 1);  // the program's days are local: here those of UTC
  robust::Course app;
  const UserRecord before = prepare(app, 0);
  // Two lessons on the first of March, the third the next evening with one j typed as k.
  const shell::Run r = app.run(std::string("date 2026-03-01 09:30\n") + lessonOne +
                               "type fj jf\nkey Enter\nwait 500\nkey Enter\nwait 300\nkey y\nwait 300\n"
                               "type fj jf\nkey Enter\nwait 500\nkey Enter\nwait 300\n"
                               "date 2026-03-02 18:05\nkey y\nwait 300\n"
                               "type fk jf\nkey Enter\nwait 500\nkey Enter\nwait 300\nkey n\nwait 500\n"
                               "key Esc\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const UserRecord after = app.userFile();
  tzset();
  Read o(app.file("JOURNAL.DB"));
  std::vector<JournalExercise> rows;
  int total = 0;
  ASSERT_EQ(journalRecent(o.j, 0, 10, rows, &total), 0);
  ASSERT_EQ(total, 3);
  uint32_t seconds = 0, keys = 0, errors = 0;
  for (const JournalExercise& e : rows) {
    EXPECT_TRUE(e.finished);
    EXPECT_EQ(e.kind, kindLesson);
    EXPECT_EQ(e.member, "les001.txt");
    EXPECT_EQ(e.title, "Home Keys");
    EXPECT_EQ(e.typeMode, 0);
    EXPECT_EQ(e.aimBefore, 200);
    EXPECT_EQ(e.aimAfter, 200);
    EXPECT_EQ(e.accuracy, accuracyPercent(e.keys, e.errors));
    EXPECT_LE(e.started, e.ended);
    seconds += e.seconds;
    keys += e.keys;
    errors += e.errors;
  }
  EXPECT_EQ(rows[0].started.substr(0, 16), "2026-03-02T18:05");
  EXPECT_EQ(rows[2].started.substr(0, 16), "2026-03-01T09:30");
  EXPECT_EQ(rows[0].errors, 1u);
  EXPECT_EQ(seconds, after.totalSeconds - before.totalSeconds);
  EXPECT_EQ(keys, after.totalKeys - before.totalKeys);
  EXPECT_EQ(errors, after.totalErrors - before.totalErrors);
  EXPECT_EQ(keys, 15u);

  std::vector<JournalDay> days;
  ASSERT_EQ(journalDays(o.j, 30, days), 0);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].date, "2026-03-01");
  EXPECT_EQ(days[0].exercises, 2);
  EXPECT_EQ(days[1].date, "2026-03-02");
  EXPECT_EQ(days[1].exercises, 1);

  std::vector<JournalKeyStat> weak;
  ASSERT_EQ(journalWeakestKeys(o.j, 5, weak), 0);
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_EQ(weak[0].ch, 'j');
  EXPECT_EQ(weak[0].keystrokes, 6u);
  EXPECT_EQ(weak[0].errors, 1u);
  EXPECT_EQ(weak[0].typedInstead, 'k');
  EXPECT_GT(weak[0].averageMs, 0);
}

// Drill mode: "x" where "a" is expected is one error of "a" and the pair (a, x); a digit and a
// symbol typed wrong are kept the same way. Left with Escape, the second try is in the journal
// as left, and not in "USER.DAT".
TEST(ExerciseJournal, DrillMistakesAreKeptPerCharacterWithWhatWasTypedInstead) {
  robust::Course app;
  fixtures::writeFile(app.bin + "/LESSON.GXL",
                      fixtures::makeLibrary({{"info.ini", shell::indexMember({"[lesson]", "Mixed", ""})},
                                             {"les001.txt", robust::exerciseText("Mixed", "as 1;")}}));
  const UserRecord before = prepare(app, 1);
  const shell::Run r = app.run(std::string(lessonOne) +
                               "type xas 21l;\nkey Enter\nwait 500\nkey Enter\nwait 300\nkey y\nwait 300\n"
                               "type as\nkey Esc\nwait 500\nkey Esc\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Read o(app.file("JOURNAL.DB"));
  std::vector<JournalExercise> rows;
  ASSERT_EQ(journalRecent(o.j, 0, 10, rows), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].finished);
  EXPECT_EQ(rows[0].keys, 2u);
  EXPECT_TRUE(rows[1].finished);
  EXPECT_EQ(rows[1].typeMode, 1);
  EXPECT_EQ(rows[1].keys, 8u);
  EXPECT_EQ(rows[1].errors, 3u);
  const UserRecord after = app.userFile();
  EXPECT_EQ(after.totalKeys - before.totalKeys, rows[1].keys);
  EXPECT_EQ(after.totalErrors - before.totalErrors, rows[1].errors);

  std::vector<JournalKeyStat> keys;
  ASSERT_EQ(journalKeyStats(o.j, keys), 0);
  auto stat = [&](char ch) {
    for (const JournalKeyStat& k : keys)
      if (k.ch == static_cast<uint8_t>(ch)) return k;
    ADD_FAILURE() << "no row for " << ch;
    return JournalKeyStat{};
  };
  const struct {
    char ch;
    uint32_t keystrokes, errors;
    char instead;
  } expected[] = {{'a', 3, 1, 'x'}, {'s', 2, 0, 0}, {' ', 1, 0, 0}, {'1', 2, 1, '2'}, {';', 2, 1, 'l'}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.ch);
    const JournalKeyStat k = stat(e.ch);
    EXPECT_EQ(k.keystrokes, e.keystrokes);
    EXPECT_EQ(k.errors, e.errors);
    EXPECT_EQ(k.typedInstead, static_cast<uint8_t>(e.instead));
  }
  EXPECT_EQ(keys.size(), 5u);
}
