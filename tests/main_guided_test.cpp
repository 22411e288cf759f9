// SPDX-License-Identifier: GPL-3.0-or-later
// Guided across exercises: the main menu comes back on the item that started the exercise,
// and the Lesson list, read from the journal, ticks the finished lessons and opens on the
// first one not finished. Classic keeps the menu on its first item.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/settings.h"
#include "support/robust_replay.h"

namespace {

using shell::differentPixels;

// The menu column with the help band, and the Lesson list dialog beside it.
size_t menuDiff(const IndexedPng& a, const IndexedPng& b) {
  return differentPixels(a, b, 24, 24, 216, 290) + differentPixels(a, b, 8, 722, 1024, 768);
}
size_t listDiff(const IndexedPng& a, const IndexedPng& b) {
  return differentPixels(a, b, 228, 22, 500, 290);
}

// Lesson 1 ("fj jf") typed in Drill mode and its results and retry question passed.
const char* const lessonOneTyped =
    "key Enter\nwait 300\ngap 300\ntype fj jf\nkey Enter\nwait 3000\nkey Enter\nwait 500\n"
    "key n\nwait 500\ngap 150\n";

shell::Run runGuided(robust::Course& app, uint8_t guidance) {
  Settings s = shell::defaults();
  s.showIntro = 0;
  app.writeSettingsFile(s);
  if (guidance) app.writePreferencesFile("guidance = guided\n");
  return app.run(std::string("wait 500\nsnap menu0.png\nkey Down\nsnap menuLesson.png\nkey Enter\n"
                             "snap list0.png\nkey Down\nsnap list0down.png\nkey Up\n") +
                 lessonOneTyped + "snap menu1.png\n" + (guidance ? "" : "key Down\n") +
                 "key Enter\nsnap list1.png\nkey Esc\nclose\n");
}

TEST(MainGuided, MenuAndLessonListFollowTheLearner) {
  robust::Course app;
  shell::Run r = runGuided(app, 1);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(app.exists("JOURNAL.DB"));
  // Back on Lesson, as if Down had been pressed in a fresh menu.
  EXPECT_EQ(menuDiff(app.snap("menu1.png"), app.snap("menuLesson.png")), 0u);
  // Lesson 2 highlighted as after Down, and a tick on lesson 1: a few pixels more.
  const size_t tick = listDiff(app.snap("list1.png"), app.snap("list0down.png"));
  EXPECT_GT(tick, 0u);
  EXPECT_LT(tick, 400u);

  // In 1024 x 768 the tick keeps clear of the title: on the rows it covers, two clear pixels
  // at least before the title's first. Lesson 1 highlighted, before and after.
  robust::Course wide;
  Settings s = shell::defaults();
  s.showIntro = 0;
  s.videoMode = 40;
  wide.writeSettingsFile(s);
  wide.writePreferencesFile("guidance = guided\n");
  r = wide.run(std::string("wait 500\nkey Down\nkey Enter\nsnap plain.png\n") + lessonOneTyped +
               "key Enter\nkey Up\nsnap ticked.png\nkey Esc\nclose\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const IndexedPng ticked = wide.snap("ticked.png"), plain = wide.snap("plain.png");
  int left = 1024, right = -1, top = 768, bottom = -1;
  for (int y = 40; y < 100; ++y)  // the list's first rows (the wall around it is random)
    for (int x = 228; x < 460; ++x)
      if (ticked.at(x, y) != plain.at(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0);
  int text = 1024;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x < 460; ++x)
      if (plain.at(x, y) != plain.at(left, y)) text = std::min(text, x);
  EXPECT_GE(text - right, 3) << "tick " << left << "-" << right << ", title from " << text;

  robust::Course classic;
  r = runGuided(classic, 0);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(menuDiff(classic.snap("menu1.png"), classic.snap("menu0.png")), 0u);
  EXPECT_EQ(listDiff(classic.snap("list1.png"), classic.snap("list0.png")), 0u);
}

}  // namespace
