// SPDX-License-Identifier: GPL-3.0-or-later
// The Progress pages end to end: empty on a first run, then after a lesson with a digit and
// a symbol mistyped, in a 16- and a 256-colour mode; the Weak keys lesson and Reset aim.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/journal.h"
#include "keyboard/keyboard.h"
#include "support/journal_rows.h"
#include "support/robust_replay.h"

namespace {

using robust::Course;

// Lesson 1 of the test course holds a digit and a symbol.
struct DigitsCourse : Course {
  DigitsCourse() {
    fixtures::writeFile(
        bin + "/LESSON.GXL",
        fixtures::makeLibrary({{"info.ini", shell::indexMember({"[lesson]", "Digits", ""})},
                               {"les001.txt", robust::exerciseText("Digits", "f0 j( f0 j(")}}));
  }
};

constexpr const char* menuUp = "date 2026-03-01 09:30\nwait 500\n";
constexpr const char* toProgress = "key Down x5\nkey Enter\nwait 300\n";
// In Drill mode a wrong key is counted and refused: x where 0 is expected, then x where ( is.
// Then Escape ends the congratulation, Enter the results page, N the retry question.
constexpr const char* mistypedLesson =
    "key Down\nkey Enter\nkey Enter\nwait 300\ngap 300\ntype fx0 jx( f0 j(\nkey Enter\n"
    "wait 500\nkey Esc\nwait 500\nkey Enter\nwait 300\nkey n\nwait 500\n";

// The ROM-font text of colour ink in a box given in 1024 x 768 world units.
std::string romTextIn(const IndexedPng& p, int x0, int y0, int x1, int y1, uint8_t ink) {
  return shell::readRomLine(p, x0 * p.width / 1024, y0 * p.height / 768, x1 * p.width / 1024,
                            y1 * p.height / 768, ink);
}

std::string helpLine(const IndexedPng& p) {
  return romTextIn(p, 5, 722, 1020, 767, 7);
}

// The white text of the middle of the screen (an empty page's line).
std::string middleLine(const IndexedPng& p) {
  return shell::readRomLine(p, 0, 340 * p.height / 768, p.width - 1, 430 * p.height / 768, 15);
}

Settings inMode(uint8_t mode) {
  Settings s = shell::defaults();
  s.showIntro = 0;
  s.videoMode = mode;
  return s;
}

const char* const pages[] = {"day", "recent", "keys", "course"};

std::string snapPages(const std::string& suffix) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += "snap " + std::string(pages[i]) + suffix + ".png\nkey Right\n";
  return s + "key Esc\nwait 300\n";
}

// Colours inside keyboard key `key` (its face, away from the border).
std::set<uint8_t> keyColours(const IndexedPng& p, int16_t key) {
  const KeyRect r = keyRect(key, 1024 - 720, 150);
  std::set<uint8_t> colours;
  // The lower left of the face: clear of the bevel and of both legends.
  for (int y = (r.y0 + 26) * p.height / 768; y < (r.y1 - 7) * p.height / 768; ++y)
    for (int x = (r.x0 + 8) * p.width / 1024; x < (r.x0 + 15) * p.width / 1024; ++x)
      colours.insert(p.at(x, y));
  return colours;
}

int16_t keyOf(uint8_t ch) {
  for (int16_t i = 0; i < keyboardKeyCount; ++i)
    if (keyboardLayout[i].plainChar == ch) return i;
  return -1;
}

// The pages show local times: the tests read them in UTC, the replay's date line's zone.
struct UtcClock {
  std::string old;
  bool had;
  UtcClock() : had(std::getenv("TZ") != nullptr) {
    if (had) old = std::getenv("TZ");
    setenv("TZ", "UTC", 1);
  }
  ~UtcClock() {
    if (had)
      setenv("TZ", old.c_str(), 1);
    else
      unsetenv("TZ");
  }
};

class ProgressPagesMode : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ProgressPagesMode, EmptyThenAfterALessonWithADigitAndASymbolMistyped) {
  const UtcClock utc;
  DigitsCourse app;
  app.writeSettingsFile(inMode(static_cast<uint8_t>(GetParam())));
  shell::Run r = app.run(std::string(menuUp) + toProgress + snapPages("0") + mistypedLesson +
                         toProgress + snapPages("1") + "key Down x7\nkey Enter\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const IndexedPng day0 = app.snap("day0.png"), recent0 = app.snap("recent0.png");
  const IndexedPng keys0 = app.snap("keys0.png"), course0 = app.snap("course0.png");
  EXPECT_EQ(helpLine(day0), "Left/Right, PgUp/PgDn: page   A: set aim   R: reset aim   Esc: leave");
  EXPECT_EQ(helpLine(recent0),
            "Left/Right: page   Up/Down: scroll   A: set aim   R: reset aim   Esc: leave");
  EXPECT_EQ(middleLine(day0),
            "Your speed, accuracy and minutes of each day you type will appear here.");
  EXPECT_EQ(middleLine(recent0), "Every exercise you type will appear here, the newest first.");
  EXPECT_EQ(romTextIn(course0, 30, 660, 740, 706, 7),
            "A tick will mark each lesson and passage you finish.");
  // Enter is named once there are weak keys to drill.
  EXPECT_EQ(helpLine(keys0), "Left/Right: page   S: speed   A: set aim   R: reset aim   Esc: leave");
  // Every key plain grey on a first run (black where a legend reaches the sample).
  std::set<uint8_t> plain = keyColours(keys0, keyOf('0'));
  plain.erase(0);
  EXPECT_EQ(plain, (std::set<uint8_t>{7}));

  const IndexedPng day1 = app.snap("day1.png"), recent1 = app.snap("recent1.png");
  const IndexedPng keys1 = app.snap("keys1.png");
  EXPECT_EQ(middleLine(day1), "");  // a chart now
  EXPECT_NE(day1.pixels, day0.pixels);
  // The newest exercise: the lesson, started at the script's date.
  const std::string first =
      shell::readRomLine(recent1, 30 * recent1.width / 1024, 145 * recent1.height / 768 + 10,
                         30 * recent1.width / 1024 + 8 * 22, 260 * recent1.height / 768, 15);
  EXPECT_EQ(first.substr(0, 16), "2026-03-01 09:30");
  // 0 and ( mistyped once in two: band 5, red in half tone, on their keys; f untouched by
  // errors is band 1, light green.
  EXPECT_TRUE(keyColours(keys1, keyOf('0')).count(4)) << GetParam();
  EXPECT_TRUE(keyColours(keys1, keyOf('9')).count(4));
  const std::set<uint8_t> f = keyColours(keys1, keyOf('f')), q = keyColours(keys1, keyOf('q'));
  EXPECT_TRUE(f.count(10) && !f.count(7));
  EXPECT_TRUE(q.count(7) && !q.count(10) && !q.count(4));
  // The weakest keys' table names both keys.
  const std::string table =
      shell::readRomLine(keys1, 35 * keys1.width / 1024, 440 * keys1.height / 768,
                         40 * keys1.width / 1024 + 8 * 8 + 4, 560 * keys1.height / 768, 15);
  EXPECT_TRUE(table == "0 )" || table == "9 (") << table;
  EXPECT_EQ(helpLine(keys1),
            "Left/Right: page  Enter: Weak keys  S: speed  A/R: set/reset aim  Esc: leave");
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgressPagesMode, ::testing::Values(5, 40));

TEST(ProgressPages, EnterOnKeysRunsTheWeakKeysLessonAndResetAimAsks) {
  const UtcClock utc;
  DigitsCourse app;
  app.writeSettingsFile(inMode(7));
  // A fast lesson raises the aim; R then N keeps it, R then Y puts it back to 15.
  shell::Run r = app.run(std::string(menuUp) + mistypedLesson + toProgress +
                         "key Right x2\nkey Enter\nwait 1000\nsnap weak.png\nkey Esc\nwait 500\n" +
                         toProgress +
                         "key r\nsnap ask.png\nkey n\nkey r\nkey y\nwait 300\n"
                         "snap after.png\nkey Esc\nwait 300\nkey Down x7\nkey Enter\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const IndexedPng weak = app.snap("weak.png");
  // The lesson screen: the keyboard lights the first key to drill, 0 or (.
  EXPECT_TRUE(keyColours(weak, keyOf('0')).count(0) || keyColours(weak, keyOf('9')).count(0));
  // The question shows the raised aim.
  const IndexedPng ask = app.snap("ask.png");
  const std::string aim = romTextIn(ask, 160, 330, 864, 392, 15);
  ASSERT_EQ(aim.rfind("Your aim is ", 0), 0u) << aim;
  EXPECT_GT(std::atoi(aim.c_str() + 12), 15) << aim;
  EXPECT_EQ(app.userFile().aimWpm, 15);
}

// The By day page labels the last day even when the day before it has a label close by.
TEST(ProgressPages, ByDayAlwaysLabelsTheLastDay) {
  const UtcClock utc;
  DigitsCourse app;
  app.writeSettingsFile(inMode(40));
  ASSERT_EQ(openJournal(journal, app.file("JOURNAL.DB")), 0);
  for (const char* day : {"2026-03-01", "2026-04-20", "2026-05-10", "2026-05-12", "2026-05-14"}) {
    const JournalExercise e =
        finishedLessonRow(std::string(day) + "T10:00:00.000Z", "les001.txt", 200, 40);
    ASSERT_EQ(recordExercise(journal, e, nullptr), 0);
  }
  closeJournal(journal);
  shell::Run r = app.run(std::string(menuUp) + toProgress + "snap day.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 1024 x 768: the last day lies at x 870, its label under the strip from y 610.
  EXPECT_EQ(shell::readRomLine(app.snap("day.png"), 840, 600, 904, 640, 15), "05-14");
}

// With the aim where it starts there is nothing to reset: R says so, and any key (not only
// Y or N) puts the page back; a click on a tab meanwhile is dropped, not acted on after.
TEST(ProgressPages, ResetAimAtFifteenSaysSoAndAnyKeyCloses) {
  DigitsCourse app;
  app.writeSettingsFile(inMode(7));
  shell::Run r = app.run(std::string(menuUp) + toProgress +
                         "snap before.png\nkey r\nsnap ask.png\nclick 650 75\nkey x\nwait 300\n"
                         "snap after.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const IndexedPng ask = app.snap("ask.png");
  auto boxLine = [&](int top, int bottom) { return romTextIn(ask, 160, top, 864, bottom, 15); };
  EXPECT_EQ(boxLine(340, 386), "Your aim is 15 WPM, where it starts.");
  EXPECT_EQ(boxLine(382, 420), "Press any key to continue");
  EXPECT_EQ(app.snap("after.png").pixels, app.snap("before.png").pixels);
  EXPECT_EQ(app.userFile().aimWpm, 15);
}

// A click on a tab shows its page; a click on the "Exit" button leaves for the menu.
TEST(ProgressPages, TabsAndTheExitButtonTakeClicks) {
  DigitsCourse app;
  app.writeSettingsFile(inMode(7));
  shell::Run r = app.run(std::string(menuUp) + mistypedLesson + toProgress +
                         "click 650 75\nwait 300\nsnap tab.png\n"
                         "click 970 75\nwait 500\nsnap menu.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(helpLine(app.snap("tab.png")),
            "Left/Right: page  Enter: Weak keys  S: speed  A/R: set/reset aim  Esc: leave");
  EXPECT_EQ(helpLine(app.snap("menu.png")), "Set user preferences, Type Mode/Type Font");
}

// The Course page's best figures are of finished tries: a lesson only left shows none (in
// white, tried, without a tick), then its figures once it is finished.
TEST(ProgressPages, TheCourseShowsBestFiguresOfFinishedTriesOnly) {
  DigitsCourse app;
  app.writeSettingsFile(inMode(7));
  const std::string leftLesson =
      "key Down\nkey Enter\nkey Enter\nwait 300\ntype f0\nkey Esc\nwait 500\n";
  shell::Run r = app.run(std::string(menuUp) + leftLesson + toProgress +
                         "key Left\nsnap left.png\nkey Esc\nwait 300\n" + mistypedLesson +
                         toProgress + "key Left\nsnap done.png\nkey Esc\nwait 300\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // From right of the tick's place to the end of the speed column.
  auto lessonRow = [&](const char* snap) {
    return romTextIn(app.snap(snap), 90, 215, 620, 245, 15);
  };
  EXPECT_EQ(lessonRow("left.png"), "1  Digits                        --");
  const std::string done = lessonRow("done.png");
  EXPECT_NE(done.find("WPM"), std::string::npos) << done;
}

// The Course list scrolls: Down a row, End to the last page, Home back, the wheel; the count
// line says which rows are shown.
TEST(ProgressPages, TheCourseListScrolls) {
  DigitsCourse app;
  std::vector<std::string> index = {"[lesson]"};
  for (int i = 1; i <= 30; ++i) index.push_back("Lesson number " + std::to_string(i));
  index.push_back("");
  fixtures::writeFile(
      app.bin + "/LESSON.GXL",
      fixtures::makeLibrary({{"info.ini", shell::indexMember(index)},
                             {"les001.txt", robust::exerciseText("Digits", "f0")}}));
  app.writeSettingsFile(inMode(7));
  shell::Run r = app.run(std::string(menuUp) + toProgress +
                         "key Left\nsnap top.png\nkey Down\n"
                         "snap down.png\nkey End\nsnap end.png\nkey Home\nsnap home.png\n"
                         "wheel 3\nsnap wheel.png\nwheel -100\nsnap wheelup.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 640 x 480: 15 rows of 33 (the two headings, 30 lessons, the one passage).
  auto count = [&](const char* snap) { return romTextIn(app.snap(snap), 760, 670, 1000, 706, 7); };
  EXPECT_EQ(count("top.png"), "1-15 of 33");
  EXPECT_EQ(count("down.png"), "2-16 of 33");
  EXPECT_EQ(count("end.png"), "19-33 of 33");
  EXPECT_EQ(count("home.png"), "1-15 of 33");
  // The wheel scrolls as Up and Down do, and stops at the top.
  EXPECT_EQ(count("wheel.png"), "4-18 of 33");
  EXPECT_EQ(count("wheelup.png"), "1-15 of 33");
}

// F1 shows the help pages over a Progress page; any other key puts the page back as it was,
// and a click on a tab made while they were up is dropped.
TEST(ProgressPages, F1ShowsTheHelpPagesAndPutsThePageBack) {
  DigitsCourse app;
  app.writeSettingsFile(inMode(7));
  shell::Run r = app.run(std::string(menuUp) + toProgress +
                         "key Right x2\nsnap before.png\nkey F1\nsnap help.png\nclick 300 75\n"
                         "key x\nwait 300\nsnap after.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const IndexedPng before = app.snap("before.png"), help = app.snap("help.png");
  EXPECT_NE(before.pixels, help.pixels);
  EXPECT_EQ(helpLine(help), "Left/Right turn the page, any other key goes back");
  EXPECT_EQ(app.snap("after.png").pixels, before.pixels);
}

// A sets an aim of one's own: a number out of 10..150 is refused with a word, 25 is taken and
// shown under the title at once, and the next results page measures against it.
TEST(ProgressPages, ASetsTheAimToANumberTyped) {
  DigitsCourse app;
  app.writeSettingsFile(inMode(40));
  shell::Run r = app.run(std::string(menuUp) + toProgress +
                         "snap before.png\nkey a\nsnap ask.png\ntype 9\nkey Enter\nsnap low.png\nkey Backspace\n"
                         "type 25\nkey Enter\nsnap set.png\nkey Esc\nwait 300\n"
                         "key Down\nkey Enter\nkey Enter\nwait 300\ngap 300\ntype f0 j( f0 j(\n"
                         "key Enter\nwait 500\nkey Esc\nwait 500\nsnap results.png\nkey Enter\n"
                         "wait 300\nkey n\nwait 500\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto boxLine = [&](const IndexedPng& p, int top) { return romTextIn(p, 160, top, 864, top + 36, 15); };
  // (The line ends in an underscore, the place of the next digit, which is left out here.)
  EXPECT_EQ(romTextIn(app.snap("ask.png"), 160, 352, 675, 388, 15),
            "Your aim is 15 WPM. New aim (10 to 150):");
  EXPECT_EQ(boxLine(app.snap("low.png"), 384), "Type a number from 10 to 150, then Enter");
  // The page is drawn again with the new aim under the title, and only there.
  const IndexedPng set = app.snap("set.png"), before = app.snap("before.png");
  size_t under = 0, elsewhere = 0;
  for (int y = 0; y < set.height; ++y)
    for (int x = 0; x < set.width; ++x)
      (y >= 98 && y < 118 && x < 250 ? under : elsewhere) += set.at(x, y) != before.at(x, y);
  EXPECT_GT(under, 0u);
  EXPECT_EQ(elsewhere, 0u);
  EXPECT_EQ(romTextIn(app.snap("results.png"), 520, 695, 1000, 725, 15), "Your Aim (WPM)    :  25");
}

// S turns the Keys page to speed: every key typed has its average under the keyboard, and S
// again gives back the page by error rate.
TEST(ProgressPages, TheSpeedViewGivesEveryTypedKeyAFigure) {
  DigitsCourse app;
  app.writeSettingsFile(inMode(40));
  shell::Run r = app.run(std::string(menuUp) + mistypedLesson + toProgress +
                         "key Right x2\nwait 300\nsnap errors.png\nkey s\nsnap speed.png\nkey s\n"
                         "snap again.png\nkey Esc\nwait 300\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const IndexedPng speed = app.snap("speed.png");
  EXPECT_EQ(romTextIn(speed, 30, 400, 1000, 426, 14),
            "Every key typed: average ms from the key before, slowest first");
  const std::string figures = romTextIn(speed, 30, 420, 1000, 446, 15);
  for (const char* key : {"F ", "J ", "Space ", "0 ) ", "9 ( "}) {
    const size_t at = figures.find(key);
    ASSERT_NE(at, std::string::npos) << key << " in " << figures;
    const size_t digit = figures.find_first_not_of(' ', at + std::strlen(key));
    EXPECT_TRUE(digit != std::string::npos && std::isdigit(static_cast<unsigned char>(figures[digit])))
        << key << " in " << figures;
  }
  EXPECT_EQ(helpLine(speed), "Left/Right: page   S: error rate   A: set aim   R: reset aim   Esc: leave");
  EXPECT_EQ(app.snap("again.png").pixels, app.snap("errors.png").pixels);
}
