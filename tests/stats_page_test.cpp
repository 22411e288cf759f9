// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics page and the overall screen, driven by replay scripts in child processes
// (the scripted device and a close request are process-wide), with the built font libraries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/context.h"
#include "data/learner.h"
#include "data/user_record.h"
#include "kit/device/device.h"
#include "kit/device/png_writer.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "stats/figure_lines.h"
#include "stats/performance.h"
#include "support/child.h"
#include "support/fixtures.h"

namespace {

using fixtures::TempDir;

AppContext ctx;

// The display set-up of the program for one mode, the font libraries of the build beside
// the script, and a blue screen as the exercise end leaves it for the page.
void startPage(const TempDir& dir, const std::string& script, int16_t type) {
  for (const char* lib : {"FONT.EGA", "FONT.VGA", "FONT.XGA"}) {
    if (std::filesystem::exists(dir.file(lib))) continue;  // the test's own
    std::filesystem::create_symlink(std::string(QK_RUN_DIR) + "/" + lib, dir.file(lib));
  }
  std::string path = dir.file("script.txt");
  std::ofstream(path, std::ios::binary) << script;
  CHILD_CHECK(chdir(dir.path.c_str()) == 0);
  std::string arg0 = "quillkey-replay";
  char* argv[] = {arg0.data(), path.data(), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);
  CHILD_CHECK(setDisplayType(type) == 0 && setGraphicsMode(1) == 0);
  ctx.maxX = getMaxX();
  ctx.maxY = getMaxY();
  ctx.displayClass = getPaletteType(type);
  const int16_t world[4] = {0, 0, 1024, 768};
  std::memcpy(ctx.world, world, sizeof(world));
  setViewport(0, 0, ctx.maxX, ctx.maxY);
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  const bool ega = type == 5;
  CHILD_CHECK(setRomFont(ega ? kitRom8x14 : kitRom8x16, 1) == 0);
  ctx.charHeight = displayToWorldY(ega ? 14 : 16);
  ctx.mousePresent = initMouse() == 0 ? 1 : 0;
  setMouseVisible(1);
  const char* fontLib = ctx.displayClass == 3   ? "FONT.EGA"
                        : ctx.displayClass == 4 ? "FONT.VGA"
                        : (ctx.maxX > 639 || ctx.maxY > 479) ? "FONT.XGA"
                                                             : "FONT.VGA";
  std::snprintf(ctx.libFont.fileName, sizeof(ctx.libFont.fileName), "%s", fontLib);
  userRecord = UserRecord {};
  userRecord.aimWpm = minimumAim;
  exerciseCounters = ExerciseCounters {};
  setFillStyle(0, 1, 0);
  clearDisplay(1, 0);
}

IndexedPng snapshot(const TempDir& dir, const std::string& name) {
  IndexedPng png;
  std::string error;
  EXPECT_EQ(readIndexedPng(dir.file(name), &png, &error), 0) << error;
  // Kept for a look when asked: QK_STATS_SNAPS names a folder.
  if (const char* keep = std::getenv("QK_STATS_SNAPS")) {
    std::filesystem::copy_file(dir.file(name),
                               std::string(keep) + "/" + std::to_string(png.width) + "x" +
                                   std::to_string(png.height) + "-" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return png;
}

// Pixels of a colour inside a world rectangle of a snapshot.
int countInWorld(const IndexedPng& p, uint8_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0 * p.height / 768; y < y1 * p.height / 768 && y < p.height; ++y)
    for (int x = x0 * p.width / 1024; x < x1 * p.width / 1024 && x < p.width; ++x)
      n += p.at(x, y) == colour;
  return n;
}

void runChild(void (*child)(const TempDir&, int16_t), const TempDir& dir, int16_t type) {
  EXPECT_EXIT(child(dir, type), testing::ExitedWithCode(0), "");
}

// ---- leaving the page ------------------------------------------------------------------

void childLeaving(const TempDir& dir, int16_t type) {
  startPage(dir,
                   "wait 200\n"
                   "click 512 384 right\n"  // 200: a right click does not leave
                   "wait 300\n"
                   "click 300 75\n"         // 700: nor a click beside the button
                   "wait 300\n"
                   "click 970 75\n"         // 1200, let go at 1250: the Exit button
                   "wait 1000\n"
                   "key a\n"                // 2400: any key
                   "wait 500\n",            // then the script's end closes the window
            type);
  UserRecord tallies {};
  tallies.letterErrors['E' - 'A'] = 5;
  exerciseCounters = {75, 31, 20, 200};
  initTimer(1);
  CHILD_CHECK(showPerformance(94, 5, ctx, tallies) == 0);
  const uint32_t t1 = readTimer();
  CHILD_CHECK(t1 >= 1250 && t1 < 1400);
  CHILD_CHECK(kitPointer().shape == 0);  // the hourglass of the click is undone
  CHILD_CHECK(showPerformance(94, 5, ctx, tallies) == 0);
  const uint32_t t2 = readTimer();
  CHILD_CHECK(t2 >= 2400 && t2 < 2550 && !isCloseRequested());
  // A close ends the wait: the caller unwinds and saves.
  CHILD_CHECK(showPerformance(94, 5, ctx, tallies) == 0);
  CHILD_CHECK(isCloseRequested());
  std::exit(0);
}

TEST(StatsPage, ExitButtonOrAnyKeyLeavesARightClickDoesNotAndACloseEndsTheWait) {
  TempDir dir;
  runChild(childLeaving, dir, 37);
}

// ---- a failure ---------------------------------------------------------------------------

void childMissingFont(const TempDir& dir, int16_t type) {
  startPage(dir,
            "wait 100\n"
            "snap error.png\n"
            "key Enter\n",  // 100: dismisses the error box
            type);
  UserRecord tallies {};
  initTimer(1);
  CHILD_CHECK(showPerformance(0, 5, ctx, tallies) == -1);
  CHILD_CHECK(readTimer() >= 100 && !isCloseRequested());  // the report waited for its key
  std::exit(0);
}

TEST(StatsPage, AFontMissingFromTheLibraryIsReportedAndGivesMinusOne) {
  TempDir dir;
  const fixtures::Bytes font = fixtures::makeGft(fixtures::GftSpec {});
  fixtures::writeFile(dir.file("FONT.VGA"),
                      fixtures::makeLibrary({{"font005.gft", font}, {"font006.gft", font}}));
  runChild(childMissingFont, dir, 37);
  IndexedPng shot = snapshot(dir, "error.png");
  EXPECT_GT(countInWorld(shot, 7, 20, 690, 1004, 750), 1000);  // the grey error box
}

// ---- the reinforcement question -----------------------------------------------------------

void childReinforcement(const TempDir& dir, int16_t type) {
  startPage(dir,
            "wait 100\n"
            "key Enter\n"  // 100: leaves the Lesson page, which asks nothing
            "key y\n"      // 250: leaves the Practice page; the question comes
            "snap question.png\n"
            "key x\n"      // 400: not an answer
            "key y\n"      // 550: yes, in lower case
            "key Enter\n"  // 700
            "key N\n"      // 850: no
            "key Enter\n"  // 1000
            "wait 200\n"
            "close\n",     // 1350, at the question
            type);
  // 10 errors, one of them on 'Q': 10 percent.
  UserRecord tallies {};
  tallies.letterErrors['Q' - 'A'] = 1;
  exerciseCounters = {40, 20, 10, 150};
  std::snprintf(exerciseFile, sizeof(exerciseFile), "PRAC007.TXT");
  initTimer(1);
  CHILD_CHECK(showPerformance(92, 5, ctx, tallies) == 0);
  CHILD_CHECK(readTimer() < 250);
  CHILD_CHECK(showPerformance(92, 6, ctx, tallies) == 6);
  CHILD_CHECK(readTimer() >= 550);
  CHILD_CHECK(std::strcmp(exerciseFile, "CLES017.TXT") == 0);
  std::snprintf(exerciseFile, sizeof(exerciseFile), "PRAC007.TXT");
  CHILD_CHECK(showPerformance(92, 6, ctx, tallies) == 0);
  CHILD_CHECK(readTimer() >= 850 && readTimer() < 1000);
  CHILD_CHECK(showPerformance(92, 6, ctx, tallies) == 0);
  CHILD_CHECK(isCloseRequested());
  CHILD_CHECK(std::strcmp(exerciseFile, "PRAC007.TXT") == 0);
  std::exit(0);
}

TEST(StatsPage, PracticeOffersTheWeakestLetterAndTakesYOrN) {
  TempDir dir;
  runChild(childReinforcement, dir, 5);
  IndexedPng q = snapshot(dir, "question.png");
  // The blue box with its light blue bevel across the middle, white text inside.
  EXPECT_GT(countInWorld(q, 9, 150, 339, 874, 345), 100);
  EXPECT_GT(countInWorld(q, 15, 200, 350, 824, 420), 200);
}

// ---- the pages in every display class ------------------------------------------------------

uint8_t pagesGuidance = 0;  // the child's guidance: set before it is forked

void childPages(const TempDir& dir, int16_t type) {
  startPage(dir,
            "wait 100\n"
            "snap page.png\n"
            "key Enter\n"
            "snap overall.png\n"
            "key Enter\n"
            "move 512 700\n"
            "wait 200\n",
            type);
  preferences().guidance = pagesGuidance;
  UserRecord tallies {};
  tallies.letterErrors['E' - 'A'] = 5;   // 75 units
  tallies.letterErrors['T' - 'A'] = 3;
  tallies.letterErrors['A' - 'A'] = 1;
  tallies.letterErrors['Z' - 'A'] = 20;  // all of them: the full bar
  exerciseCounters = {75, 31, 20, 200};
  CHILD_CHECK(showPerformance(90, 5, ctx, tallies) == 0);
  // The first run's overall screen: no USER.DAT, so zero figures and aim 15.
  CHILD_CHECK(showOverallPerformance(ctx) == 0);
  // Afterwards the pointer reaches the whole screen again.
  int16_t x = 0, y = 0;
  do {
    isKeyWaiting();
    getMousePosition(&x, &y);
  } while (y < worldToDisplayY(600) && !isCloseRequested());
  CHILD_CHECK(!isCloseRequested());
  std::exit(0);
}

struct StatsPageMode : ::testing::TestWithParam<int16_t> {};

TEST_P(StatsPageMode, ResultsPageAndFirstRunOverallScreen) {
  TempDir dir;
  runChild(childPages, dir, GetParam());
  IndexedPng page = snapshot(dir, "page.png");
  // Title in light cyan, axes and scale in white, magenta bars only in the chart.
  EXPECT_GT(countInWorld(page, 11, 380, 150, 644, 220), 50);
  EXPECT_GT(countInWorld(page, 15, 100, 531, 968, 536), 500);
  EXPECT_EQ(countInWorld(page, 5, 0, 0, 1024, 220), 0);
  EXPECT_EQ(countInWorld(page, 5, 0, 534, 1024, 768), 0);
  // E (75 units) and Z (the full 300) have bars, A (1 of 20 = 15 units) a low one, B none.
  EXPECT_GT(countInWorld(page, 5, 33 * 4 + 121, 460, 33 * 4 + 139, 525), 50);
  EXPECT_GT(countInWorld(page, 5, 33 * 25 + 121, 240, 33 * 25 + 139, 525), 500);
  EXPECT_GT(countInWorld(page, 5, 121, 520, 139, 527), 5);
  EXPECT_EQ(countInWorld(page, 5, 33 + 118, 230, 33 + 150, 534), 0);
  // Six lines of white figures.
  for (int row : {640, 675, 710}) {
    EXPECT_GT(countInWorld(page, 15, 40, row, 400, row + 20), 100) << row;
    EXPECT_GT(countInWorld(page, 15, 624, row, 984, row + 20), 100) << row;
  }
  IndexedPng overall = snapshot(dir, "overall.png");
  EXPECT_EQ(countInWorld(overall, 5, 0, 0, 1024, 768), 0);  // no bar
  EXPECT_GT(countInWorld(overall, 15, 20, 30, 400, 100), 100);  // "Overall Performance"
  EXPECT_GT(countInWorld(overall, 11, 380, 150, 644, 220), 50);
  // Classic: nothing at the foot of either page; Guided: a yellow line saying how to go on.
  for (const IndexedPng* p : {&page, &overall}) EXPECT_EQ(countInWorld(*p, 14, 0, 749, 1024, 768), 0);
  pagesGuidance = 1;
  runChild(childPages, dir, GetParam());
  pagesGuidance = 0;
  for (const char* name : {"page.png", "overall.png"}) {
    const IndexedPng p = snapshot(dir, name);
    EXPECT_GT(countInWorld(p, 14, 380, 749, 644, 768), 30) << name;
    EXPECT_EQ(countInWorld(p, 14, 0, 600, 1024, 748), 0) << name;
  }
}

// 640x350 and 800x600 in 16 colours, 640x480 and 1024x768 in 256.
INSTANTIATE_TEST_SUITE_P(Modes, StatsPageMode,
                         ::testing::Values(int16_t{5}, int16_t{38}, int16_t{37}, int16_t{40}));

}  // namespace

// ---- the figures ---------------------------------------------------------------------------

TEST(StatsPage, FigureLines) {
  UserRecord none {};
  ExerciseCounters zero {};
  FigureLines l;
  // The first run's overall page.
  formatFigureLines(7, 0, none, zero, 15, &l);
  EXPECT_STREQ(l.left[0], "Total Time Practiced : 00:00:00");
  EXPECT_STREQ(l.left[1], "Total Keys Typed     : 0");
  EXPECT_STREQ(l.left[2], "No of Errors         : 0");
  EXPECT_STREQ(l.right[0], "Average Accuracy (%) :   0");
  EXPECT_STREQ(l.right[1], "Average Speed (WPM)  :   0");
  EXPECT_STREQ(l.right[2], "Your Aim (WPM)       :  15");
  // An exercise page: its own counters, and the aim from before it.
  const ExerciseCounters c {75, 42, 10, 200};
  formatFigureLines(5, 94, none, c, 38, &l);
  EXPECT_STREQ(l.left[0], "Time Taken        : 00:01:15");
  EXPECT_STREQ(l.left[1], "No of Keys Typed  : 200");
  EXPECT_STREQ(l.left[2], "No of Errors      : 10");
  EXPECT_STREQ(l.right[0], "Accuracy (%)      :  94");
  EXPECT_STREQ(l.right[1], "Speed (WPM)       :  42");
  EXPECT_STREQ(l.right[2], "Your Aim (WPM)    :  38");
  // The overall page reads the record's totals, not the counters.
  UserRecord r {};
  r.totalSeconds = 3541;
  r.totalKeys = 1000;
  r.totalErrors = 50;
  r.averageWpm = 27;
  formatFigureLines(7, 94, r, c, 29, &l);
  EXPECT_STREQ(l.left[0], "Total Time Practiced : 00:59:01");
  EXPECT_STREQ(l.left[1], "Total Keys Typed     : 1000");
  EXPECT_STREQ(l.right[1], "Average Speed (WPM)  :  27");
}
