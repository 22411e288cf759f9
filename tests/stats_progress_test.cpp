// SPDX-License-Identifier: GPL-3.0-or-later
// The Progress pages' rules: the error bands, the weakest keys, and the Weak keys lesson.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "data/courses.h"
#include "data/journal.h"
#include "keyboard/keyboard.h"
#include "stats/progress.h"
#include "support/fixtures.h"
#include "support/journal_rows.h"

namespace {

void setChar(ProgressData& d, uint8_t ch, uint32_t expected, uint32_t errors, uint8_t instead = 0,
             uint32_t ms = 0) {
  ProgressChar& c = d.chars[ch - 32];
  c.expected = expected;
  c.errors = errors;
  c.typedInstead = instead;
  c.averageMs = ms;
}

int16_t keyOf(uint8_t ch) {
  for (int16_t i = 0; i < keyboardKeyCount; ++i) {
    if (keyboardLayout[i].plainChar == ch || keyboardLayout[i].shiftedChar == ch) return i;
  }
  return -1;
}

std::string body(const GeneratedText& t) { return std::string(t.text + 117, t.text + t.size); }

}  // namespace

TEST(StatsProgress, ErrorBandsByRate) {
  struct Case {
    uint32_t expected, errors;
    int16_t band;
  };
  const Case cases[] = {
      {0, 0, 0},      {1000, 0, 1},   {1000, 19, 1},  {1000, 20, 2},   {50, 1, 2},
      {1000, 49, 2},  {1000, 50, 3},  {100, 9, 3},    {1000, 100, 4},  {1000, 199, 4},
      {1000, 200, 5}, {10, 10, 5},    {4000000000u, 4000000000u, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorBand(c.expected, c.errors), c.band) << c.expected << " " << c.errors;
}

// A digit and a symbol mistyped show as their keys, the key's two characters together, and
// the one with more errors is the one drilled.
TEST(StatsProgress, WeakestKeysTakeDigitsAndSymbolsByTheirKeys) {
  static ProgressData d{};
  d = ProgressData{};
  setChar(d, 'a', 1000, 10, 's', 210);  // 1 %
  setChar(d, '7', 40, 4, '8', 400);     // 7 and & together: 6 of 50, 12 %
  setChar(d, '&', 10, 2, '*', 0);
  setChar(d, '(', 20, 6, '9', 500);   // 9 and ( : 6 of 20, 30 %
  setChar(d, 'e', 100, 3, 'r', 190);  // 3 %
  setChar(d, ';', 100, 0);
  setChar(d, 'v', 3, 2);  // 67 %, but of too few keystrokes to rank first
  KeyFigures weak[5];
  const int16_t n = weakestKeys(d, weak, 5);
  ASSERT_EQ(n, 5);  // ';' has no error
  EXPECT_EQ(weak[0].key, keyOf('('));
  EXPECT_EQ(weak[0].drilled, '(');
  EXPECT_EQ(weak[0].typedInstead, '9');
  EXPECT_EQ(weak[0].averageMs, 500u);
  EXPECT_EQ(weak[1].key, keyOf('7'));
  EXPECT_EQ(weak[1].expected, 50u);
  EXPECT_EQ(weak[1].errors, 6u);
  EXPECT_EQ(weak[1].drilled, '7');
  EXPECT_EQ(weak[2].key, keyOf('e'));
  EXPECT_EQ(weak[3].key, keyOf('a'));
  EXPECT_EQ(weak[4].key, keyOf('v'));
  EXPECT_EQ(errorBand(weak[1].expected, weak[1].errors), 4);
  // Fewer asked for: the weakest of them, in order.
  EXPECT_EQ(weakestKeys(d, weak, 2), 2);
  EXPECT_EQ(weak[0].key, keyOf('('));
  EXPECT_EQ(weak[1].key, keyOf('7'));
}

TEST(StatsProgress, WeakKeysLessonDrillsEveryKindOfKeyInTaughtWords) {
  // Words by the lesson that makes them typable; a damaged line (a number, a digit in the
  // word) never reaches the text.
  const std::string list =
      "05 tide\n05 side\n08 rust\n08 tune\n12 wry\n30 jazz\nxx bad\n05 K1d\n05 ok\n";
  const WordSource words{list.data(), static_cast<int32_t>(list.size()), 8};
  struct Case {
    std::string chars;
    std::string mustHave;
  };
  const Case cases[] = {
      {"e7(", "7"}, {"t;\"", "\""}, {"T", "Tune|Tide"}, {" ", "tide"}, {"zq", "zz"}};
  for (const Case& c : cases) {
    static GeneratedText t;
    makeWeakKeysLesson(reinterpret_cast<const uint8_t*>(c.chars.data()),
                       static_cast<int16_t>(c.chars.size()), words, 7, t);
    SCOPED_TRACE(c.chars);
    EXPECT_STREQ(t.text, "Weak keys");
    EXPECT_NE(std::string(t.text + 25).find("weakest keys"), std::string::npos);
    ASSERT_GT(t.size, 117 + 100);
    ASSERT_LT(t.size, 3096 - 1);
    const std::string text = body(t);
    for (char ch : c.chars) EXPECT_GE(std::count(text.begin(), text.end(), ch), 10) << ch;
    const size_t bar = c.mustHave.find('|');
    const bool found =
        text.find(c.mustHave.substr(0, bar)) != std::string::npos ||
        (bar != std::string::npos && text.find(c.mustHave.substr(bar + 1)) != std::string::npos);
    EXPECT_TRUE(found) << c.mustHave << " in " << text;
    for (const char* never : {"wry", "jazz", "bad", "K1d"})
      EXPECT_EQ(text.find(never), std::string::npos) << never;
    for (unsigned char ch : text) EXPECT_TRUE(ch >= 32 && ch <= 126);
    EXPECT_EQ(text.find("  "), std::string::npos);
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
  }
  // The same seed gives the same text; no list at all still gives a lesson of the keys.
  static GeneratedText a, b;
  const uint8_t chars[] = {'k', '4'};
  makeWeakKeysLesson(chars, 2, words, 3, a);
  makeWeakKeysLesson(chars, 2, words, 3, b);
  EXPECT_EQ(body(a), body(b));
  makeWeakKeysLesson(chars, 2, WordSource{nullptr, 0, 0}, 3, a);
  const std::string keysAlone = body(a);
  EXPECT_GE(std::count(keysAlone.begin(), keysAlone.end(), 'k'), 10);
}

// The lessons of the course in use only: the ticks, the best figures and the highest lesson
// finished of another course (another keyboard's) stay with it.
TEST(StatsProgress, ReadsTheLessonsOfTheCourseInUse) {
  fixtures::TempDir dir;
  ASSERT_EQ(openJournal(journal, dir.file("JOURNAL.DB")), 0);
  const int german = courseNumber("CDEDE.GXL");
  ASSERT_GT(german, 0);
  struct Row {
    const char* started;
    const char* member;
    int course;
  };
  const Row rows[] = {{"2026-03-01T12:00:00.000Z", "les003.txt", 0},
                      {"2026-03-02T12:00:00.000Z", "les009.txt", german}};
  for (const Row& r : rows) {
    const JournalExercise e = finishedLessonRow(r.started, r.member, 300, 20, r.course);
    ASSERT_EQ(recordExercise(journal, e, nullptr), 0);
  }
  struct Case {
    const char* library;
    int16_t lastLesson;
    const char* member;
  };
  const Case cases[] = {{"LESSON.GXL", 3, "les003.txt"},
                        {"LESSONGB.GXL", 3, "les003.txt"},
                        {"CDEDE.GXL", 9, "les009.txt"},
                        {"CFRFR.GXL", 0, ""}};
  for (const Case& c : cases) {
    AppContext ctx{};
    std::snprintf(ctx.libLesson.fileName, sizeof ctx.libLesson.fileName, "%s", c.library);
    static ProgressData d;
    loadProgressData(ctx, d);
    EXPECT_EQ(d.lastLesson, c.lastLesson) << c.library;
    ASSERT_EQ(d.memberCount, c.member[0] != '\0' ? 1 : 0) << c.library;
    if (d.memberCount == 1) {
      EXPECT_STREQ(d.members[0].member, c.member);
    }
    std::vector<std::string> finished;
    ASSERT_EQ(journalFinishedLessons(journal, finished, courseNumber(c.library)), 0);
    EXPECT_EQ(finished.size(), d.memberCount) << c.library;
  }
  closeJournal(journal);
}

// The built list drills everyday words: of 20 lessons for p, b and z, each holds at least 90 %
// of its words among the 10,000 most used of the English table, and none the course leaves out.
TEST(StatsProgress, WeakKeysLessonDrillsEverydayWords) {
  std::string list;
  const std::string library = std::string(QK_RUN_DIR) + "/LESSON.GXL";
  ASSERT_TRUE(fixtures::readLibraryFile(library, "WORDS.LST", list));
  const std::string words = std::string(QK_SOURCE_DIR) + "/content/words/";
  std::set<std::string> everyday;
  {
    std::ifstream table(words + "en.txt");
    std::string w;
    while (everyday.size() < 10000 && std::getline(table, w)) everyday.insert(w);
  }
  std::set<std::string> leftOut;
  std::vector<std::string> stems;
  {
    std::ifstream lst(words + "en-left-out.lst");
    std::string w;
    while (std::getline(lst, w)) {
      if (w.empty() || w[0] == '#') continue;
      if (w.back() == '*')
        stems.push_back(w.substr(0, w.size() - 1));
      else
        leftOut.insert(w);
    }
  }
  const WordSource source{list.data(), static_cast<int32_t>(list.size()), 39};
  const uint8_t chars[] = {'p', 'b', 'z'};
  for (uint16_t seed = 1; seed <= 20; ++seed) {
    static GeneratedText t;
    makeWeakKeysLesson(chars, 3, source, seed, t);
    std::istringstream tokens(body(t));
    std::string token;
    int counted = 0, common = 0;
    while (tokens >> token) {
      // The groups of a key alone ("ppp") are drills, not words.
      if (token.find_first_not_of(token[0]) == std::string::npos) continue;
      ++counted;
      if (everyday.count(token)) ++common;
      EXPECT_EQ(leftOut.count(token), 0u) << token;
      for (const std::string& stem : stems) EXPECT_NE(token.rfind(stem, 0), 0u) << token;
    }
    ASSERT_GT(counted, 50) << seed;
    EXPECT_GE(common * 10, counted * 9) << "seed " << seed << ": " << common << " of " << counted;
  }
}

// What the pages read from the journal: days oldest first, exercises newest first, the best
// figures of the volume in use only, and the highest lesson finished (a lesson left before
// its end does not count). The times are at noon UTC: the same local days in any zone.
TEST(StatsProgress, ReadsTheJournalForThePages) {
  fixtures::TempDir dir;
  ASSERT_EQ(openJournal(journal, dir.file("JOURNAL.DB")), 0);
  struct Row {
    const char* started;
    int kind;
    const char* member;
    int volume;
    bool finished;
    int wpm;
    const char* title = nullptr;  // the member's name when none
  };
  const Row rows[] = {
      {"2026-03-01T12:00:00.000Z", kindLesson, "les003.txt", 0, true, 20},
      {"2026-03-01T12:30:00.000Z", kindLesson, "les007.txt", 0, false, 30},
      {"2026-03-03T12:00:00.000Z", kindPractice, "PRAC002.TXT", 1, true, 25},
      // A finished Test counts for its passage (named as the menu names it); a left one not.
      {"2026-03-04T11:00:00.000Z", kindTest, "PRAC003.txt", 0, true, 40, "Test: Kampong Glam"},
      {"2026-03-04T11:30:00.000Z", kindTest, "PRAC001.txt", 0, false, 60,
       "Test: The Botanic Gardens of Singapore"},
      {"2026-03-04T12:00:00.000Z", kindPractice, "PRAC001.TXT", 0, true, 28},
      // A day with only an exercise left early is not a day of By day.
      {"2026-03-06T12:00:00.000Z", kindLesson, "les001.txt", 0, false, 30},
  };
  for (const Row& r : rows) {
    JournalExercise e;
    e.started = r.started;
    e.ended = r.started;
    e.kind = r.kind;
    e.member = r.member;
    e.title = r.title != nullptr ? r.title : r.member;
    e.volume = r.volume;
    e.seconds = 120;
    e.keys = 500;
    e.errors = 10;
    e.speedWpm = r.wpm;
    e.accuracy = 97;
    e.finished = r.finished;
    ASSERT_EQ(recordExercise(journal, e, nullptr), 0);
  }
  AppContext ctx{};
  std::snprintf(ctx.libPractice.fileName, sizeof ctx.libPractice.fileName, "PRAC000.GXL");
  static ProgressData d;
  loadProgressData(ctx, d);
  closeJournal(journal);
  EXPECT_EQ(d.dayCount, 3);
  EXPECT_LT(d.days[0].day, d.days[1].day);
  EXPECT_EQ(d.days[2].seconds, 240u) << "the left Test's two minutes are not the day's";
  EXPECT_EQ(d.recentCount, 7);
  EXPECT_EQ(d.recent[0].finished, 0);
  EXPECT_STREQ(d.recent[1].title, "PRAC001.TXT");
  EXPECT_STREQ(d.recent[2].title, "Test: The Botanic Gardens of Singapore");
  EXPECT_EQ(d.lastLesson, 3);
  const ProgressMember* passage[4] = {};
  for (int16_t i = 0; i < d.memberCount; ++i)
    for (int n = 1; n <= 3; ++n)
      if (strcasecmp(d.members[i].member, ("PRAC00" + std::to_string(n) + ".TXT").c_str()) == 0)
        passage[n] = &d.members[i];
  EXPECT_EQ(passage[2], nullptr) << "another volume's passage";
  ASSERT_NE(passage[1], nullptr);
  EXPECT_EQ(passage[1]->bestWpm, 28u);
  ASSERT_NE(passage[3], nullptr);
  EXPECT_EQ(passage[3]->finished, 1);
  EXPECT_EQ(passage[3]->bestWpm, 40u);
  // Without a journal the pages are empty.
  loadProgressData(ctx, d);
  EXPECT_EQ(d.dayCount + d.recentCount + d.memberCount, 0);
}
