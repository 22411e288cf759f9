// SPDX-License-Identifier: GPL-3.0-or-later
// Whole exercises on the headless device, driven by replay scripts in a child process (the
// scripted device is global state): the screens of a Lesson, a Practice and a Test, and what
// an exercise leaves in the learner's totals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/context.h"
#include "data/figures.h"
#include "data/journal.h"
#include "data/learner.h"
#include "data/user_record.h"
#include "exercise/exercise.h"
#include "exercise/exercise_internal.h"
#include "keyboard/keyboard.h"
#include "kit/device/device.h"
#include "kit/device/png_writer.h"
#include "kit/kit.h"
#include "support/child.h"
#include "support/fixtures.h"
#include "support/shell_replay.h"

namespace {

using fixtures::TempDir;

// The context as the start-up leaves it for a display type, with the built libraries.
void setUpContext(AppContext& ctx, int16_t type, uint8_t typeMode, const char* typingFont) {
  std::memset(&ctx, 0, sizeof ctx);
  CHILD_CHECK(setDisplayType(type) == 0 && setGraphicsMode(1) == 0);
  ctx.videoMode = type;
  ctx.maxX = getMaxX();
  ctx.maxY = getMaxY();
  ctx.maxColour = getMaxColour();
  ctx.displayClass = getPaletteType(type);
  const bool ega = type == 5;
  ctx.romFontSize = ega ? kitRom8x14 : kitRom8x16;
  ctx.charWidth = 8;
  ctx.charHeight = ega ? 14 : 16;
  setAspect(ega ? 137 : 100);
  setRomFont(ctx.romFontSize, 1);
  const int16_t world[4] = {0, 0, 1024, 768};
  std::memcpy(ctx.world, world, sizeof world);
  const int16_t view[4] = {0, 0, ctx.maxX, ctx.maxY};
  std::memcpy(ctx.viewport, view, sizeof view);
  setViewport(0, 0, ctx.maxX, ctx.maxY);
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  setWorldInvertY(0);
  std::memcpy(ctx.window, world, sizeof world);
  ctx.charWidth = displayToWorldX(ctx.charWidth);
  ctx.charHeight = displayToWorldY(ctx.charHeight);
  setTextWindow(0, 0, ctx.maxX, ctx.maxY);
  const char* ext = ctx.displayClass == 3 ? ".EGA" : (ctx.displayClass == 4 ? ".VGA" : ".XGA");
  std::snprintf(ctx.libLesson.fileName, sizeof ctx.libLesson.fileName, "LESSON.GXL");
  std::snprintf(ctx.libDisplay.fileName, sizeof ctx.libDisplay.fileName, "%s",
                ctx.displayClass == 5 ? "XGA.GXL" : "EGAVGA.GXL");
  const bool big = ctx.maxX > 640 || ctx.maxY > 480;
  std::snprintf(ctx.libFont.fileName, sizeof ctx.libFont.fileName, "%s",
                ctx.displayClass == 3 ? "FONT.EGA"
                                      : (ctx.displayClass == 5 && big ? "FONT.XGA" : "FONT.VGA"));
  std::snprintf(ctx.libPractice.fileName, sizeof ctx.libPractice.fileName, "PRAC001.GXL");
  std::snprintf(ctx.libPhoto.fileName, sizeof ctx.libPhoto.fileName, "PHOTO001%s", ext);
  Preferences& p = preferences();
  p = defaultPreferences();
  p.typingFont = typingFontCode(typingFont);
  p.typeMode = typeMode;
  ctx.mousePresent = 1;
  initMouse();
  setMouseVisible(1);
  setTextJustify(1, 1);
}

struct ExerciseRun {
  int16_t type = 37;
  uint8_t typeMode = 0;
  const char* typingFont = "";
  const char* file = "les001.txt";
  int16_t kind = kindLesson;
  bool ownLibraries = false;  // the test's own LESSON.GXL in its folder, the built rest
  uint8_t guidance = 0;       // 1: Guided
  uint8_t testMinutes = 0;    // a timed Test (Guided)
};

// In the child: the script runs against one exercise; its outcome and the learner's totals
// are written to result.txt.
[[noreturn]] void runChild(const TempDir& dir, const ExerciseRun& run, const std::string& script) {
  const std::string path = dir.file("script.txt");
  std::ofstream(path, std::ios::binary) << script;
  CHILD_CHECK(chdir(run.ownLibraries ? dir.path.c_str() : QK_RUN_DIR) == 0);
  // The exercise is recorded in the test's folder, never in the build folder the program
  // also runs in (its journal would show the tests' exercises to the learner).
  CHILD_CHECK(openJournal(journal, dir.file("JOURNAL.DB")) == 0);
  std::string arg0 = "quillkey-replay";
  char* argv[] = {arg0.data(), const_cast<char*>(path.c_str()), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);
  AppContext& ctx = appContext;
  setUpContext(ctx, run.type, run.typeMode, run.typingFont);
  preferences().guidance = run.guidance;
  preferences().testMinutes = run.testMinutes;
  userRecord = UserRecord{};
  std::snprintf(exerciseFile, sizeof exerciseFile, "-");
  userRecord.aimWpm = 15;
  const int16_t outcome = runExercise(run.file, run.kind, ctx);
  FILE* out = std::fopen(dir.file("result.txt").c_str(), "w");
  CHILD_CHECK(out != nullptr);
  std::fprintf(out, "%s %d %d %u %u %u %u %u", exerciseFile, outcome, isCloseRequested(), userRecord.totalKeys, userRecord.totalErrors,
               userRecord.totalSeconds, userRecord.aimWpm, exerciseCounters.speedWpm);
  for (uint32_t e : userRecord.letterErrors) std::fprintf(out, " %u", e);
  std::fclose(out);
  std::exit(0);
}

struct Result {
  std::string nextFile;
  int outcome = -99, closed = 0;
  unsigned keys = 0, errors = 0, seconds = 0, aim = 0, speed = 0;
  unsigned letters[26] = {};
};

Result runInChild(const TempDir& dir, const ExerciseRun& run, const std::string& script) {
  EXPECT_EXIT(runChild(dir, run, script), ::testing::ExitedWithCode(0), "");
  Result r;
  std::ifstream in(dir.file("result.txt"));
  in >> r.nextFile >> r.outcome >> r.closed >> r.keys >> r.errors >> r.seconds >> r.aim >> r.speed;
  for (unsigned& e : r.letters) in >> e;
  return r;
}

IndexedPng snapshot(const TempDir& dir, const std::string& name) {
  IndexedPng png;
  std::string error;
  EXPECT_EQ(readIndexedPng(dir.file(name), &png, &error), 0) << error;
  return png;
}

// An exercise member: the 117-byte header, then the body.
std::string member(const std::string& title, const std::string& picture, const std::string& body) {
  std::string header(117, '\0');
  std::memcpy(&header[0], title.data(), title.size());
  std::memcpy(&header[25], "A short text", 12);
  std::memcpy(&header[105], picture.data(), picture.size());
  return header + body;
}

// A folder holding the test's own lesson and practice libraries (and photos, when given) and
// links to the built fonts and pictures.
void ownLibraries(const TempDir& dir, const std::vector<fixtures::Member>& lessons,
                  const std::vector<fixtures::Member>& practices = {},
                  const std::vector<fixtures::Member>& photos = {}) {
  fixtures::writeFile(dir.file("LESSON.GXL"), fixtures::makeLibrary(lessons));
  fixtures::writeFile(dir.file("PRAC001.GXL"), fixtures::makeLibrary(practices));
  fixtures::writeFile(dir.file("PHOTO001.XGA"), fixtures::makeLibrary(photos));
  fixtures::writeFile(dir.file("PHOTO001.VGA"), fixtures::makeLibrary(photos));
  for (const char* lib : {"FONT.EGA", "FONT.VGA", "FONT.XGA", "EGAVGA.GXL", "XGA.GXL"})
    EXPECT_EQ(std::system(("ln -sf '" QK_RUN_DIR "/" + std::string(lib) + "' '" + dir.file(lib) + "'").c_str()), 0);
}

// The end of a typed one-line exercise: past any congratulation, the results page, then N.
constexpr const char* finishTail = "wait 3000\nkey Enter\nwait 500\nkey n\n";

void ownLesson(const TempDir& dir, const std::string& body) {
  ownLibraries(dir, {{"les001.txt", fixtures::bytesOf(member("Short", "", body))}});
}

}  // namespace

// The clock starts with the first counted key: three seconds of waiting before it are not
// counted; the learner's totals get the keys, the errors and the clock's seconds.
TEST(ExerciseEnd, TotalsAndClock) {
  TempDir dir;
  ownLesson(dir, "ab cd ef");
  ExerciseRun run;
  run.ownLibraries = true;
  // 8 keys a second apart, Enter a second after the last: 8 seconds on the clock.
  Result r = runInChild(dir, run, "wait 3000\ngap 1000\ntype ab cd ef\nkey Enter\ngap 150\n"
                                  "wait 500\nkey Enter\nkey n\n");
  EXPECT_EQ(r.outcome, 0);
  EXPECT_EQ(r.closed, 0);
  EXPECT_EQ(r.keys, 8u);
  EXPECT_EQ(r.errors, 0u);
  EXPECT_EQ(r.seconds, 8u);
  EXPECT_EQ(r.speed, 7u);  // 1 word in 8 seconds
  EXPECT_EQ(r.aim, 15u);

  // Typed fast, with a wrong key in Drill mode: the error goes to the letter expected, the
  // speed beats the aim, which becomes speed + 2; Y runs the lesson again.
  run.typeMode = 1;
  r = runInChild(dir, run, "wait 500\ngap 200\ntype ab xcd ef\nkey Enter\nwait 6000\nkey Enter\nwait 500\n"
                           "key y\n");
  EXPECT_EQ(r.outcome, kindLesson);
  EXPECT_EQ(r.keys, 9u);
  EXPECT_EQ(r.errors, 1u);
  EXPECT_EQ(r.letters['C' - 'A'], 1u);
  EXPECT_EQ(r.seconds, 1u);
  EXPECT_EQ(r.speed, 60u);
  EXPECT_EQ(r.aim, 62u);
}

// Leaving: Escape, the Exit button or a close while typing counts nothing; a close at the
// retry question counts the finished exercise. Guided asks first: N goes on typing, Y leaves
// with nothing counted, a close at the question leaves too.
TEST(ExerciseEnd, LeavingEarly) {
  TempDir dir;
  ownLesson(dir, "ab cd ef");
  ExerciseRun run;
  run.ownLibraries = true;
  struct Case {
    const char* name;
    std::string script;
    int closed;
    unsigned keys;
    uint8_t guidance = 0;
  };
  const std::string finished = std::string("key Enter\n") + finishTail;
  const Case cases[] = {
      {"Escape", "wait 500\ntype ab c\nkey Esc\nwait 300\n", 0, 0},
      {"the Exit button", "wait 500\ntype ab c\nclick 970 75\nwait 300\n", 0, 0},
      {"a click beside it does nothing",
       "wait 500\ntype ab c\nclick 900 75\ntype d ef\nkey Enter\nwait 3000\nkey Enter\nkey n\n", 0,
       8},
      {"a close while typing", "wait 500\ntype ab c\nclose\n", 1, 0},
      {"a close during the congratulation", "wait 500\ntype ab cd ef\nkey Enter\nwait 300\nclose\n",
       1, 8},
      {"a close on the results page",
       "wait 500\ntype ab cd ef\nkey Enter\nwait 3000\nclose\n", 1, 8},
      {"a close at the retry question",
       "wait 500\ntype ab cd ef\nkey Enter\nwait 500\nkey Enter\nwait 500\nclose\n", 1, 8},
      {"Guided: N goes on", "wait 500\ntype ab c\nkey Esc\nkey n\ntype d ef\n" + finished, 0, 8,
       1},
      {"Guided: Y leaves", "wait 500\ntype ab c\nkey Esc\nkey y\nwait 300\n", 0, 0, 1},
      {"Guided: the Exit button asks too", "wait 500\ntype ab c\nclick 970 75\nkey Y\nwait 300\n",
       0, 0, 1},
      {"Guided: a close at the question", "wait 500\ntype ab c\nkey Esc\nwait 300\nclose\n", 1, 0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.guidance = c.guidance;
    Result r = runInChild(dir, run, c.script);
    EXPECT_EQ(r.outcome, 0);
    EXPECT_EQ(r.closed, c.closed);
    EXPECT_EQ(r.keys, c.keys);
  }
}

TEST(ExerciseScreen, LookAtTheScreens) {
  TempDir dir;
  for (int16_t type : {int16_t{7}, int16_t{40}}) {
    const std::string t = std::to_string(type);
    ExerciseRun lesson;
    lesson.type = type;
    Result r = runInChild(dir, lesson,
                           "wait 500\ntype fff jj\nsnap " + dir.file("lesson" + t + ".png") +
                               "\nkey Esc\nwait 300\n");
    EXPECT_EQ(r.outcome, 0);
    ExerciseRun practice = lesson;
    practice.kind = kindPractice;
    practice.file = "PRAC003.TXT";
    r = runInChild(dir, practice,
                    "wait 500\ntype Venus\nwait 2000\nsnap " + dir.file("practice" + t + ".png") +
                        "\nkey Esc\nwait 300\n");
    ExerciseRun test = practice;
    test.kind = kindTest;
    test.file = "PRAC005.txt";
    test.typeMode = 1;
    test.typingFont = "FONT011.GFT";
    r = runInChild(dir, test,
                    "wait 500\ntype Th\nsnap " + dir.file("test" + t + ".png") +
                        "\nkey Esc\nwait 300\n");
    EXPECT_EQ(r.outcome, 0);
    // The lesson lights the next key (J) and the right index finger's dot.
    const IndexedPng shot = snapshot(dir, "lesson" + t + ".png");
    auto lit = [](const IndexedPng& p, int key) {
      const KeyRect r = keyRect(key, 304, 150);
      return p.at((r.x0 + 9) * p.width / 1024, (r.y0 + 9) * p.height / 768) == 0;
    };
    EXPECT_TRUE(lit(shot, 35));
    EXPECT_FALSE(lit(shot, 41) || lit(shot, 52));
    // A capital next lights its key and the Shift of the other hand: "The sun" after "T".
    ExerciseRun capitals = lesson;
    capitals.file = "les036.txt";  // the sentence drills
    r = runInChild(dir, capitals, "wait 500\ntype The sun is up. \nsnap " +
                                      dir.file("shift" + t + ".png") + "\nkey Esc\nwait 300\n");
    const IndexedPng shift = snapshot(dir, "shift" + t + ".png");
    EXPECT_TRUE(lit(shift, 19));  // T
    EXPECT_TRUE(lit(shift, 52));  // the right Shift
    EXPECT_FALSE(lit(shift, 41));
  }
}

// Texts that cannot be typed go back to the menu with nothing counted: a member too large for
// the buffer, a body with a tab or a byte outside 32..126, a word wider than the window (each
// with an error box, which a key closes), and a member with no body (at once).
TEST(ExerciseText, RefusedTexts) {
  struct Case {
    const char* name;
    std::string bytes;
    bool box;  // an error box says why
  };
  const Case cases[] = {
      {"larger than the buffer", member("Big", "", std::string(3096 - 117, 'a')), true},
      {"a tab", member("Tab", "", "ab\tcd"), true},
      {"a line break", member("Break", "", "ab\ncd"), true},
      // 128..255 are code page 437's letters and signs, typed on other keyboards; 127 is none.
      {"the byte 127", member("High", "", "ab \x7ft\x7f"), true},
      {"a word wider than the window", member("Wide", "", "ab " + std::string(126, 'w')), true},
      {"no body", member("Empty", "", ""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ownLibraries(dir, {{"les001.txt", fixtures::bytesOf(c.bytes)}});
    ExerciseRun run;
    run.ownLibraries = true;
    Result r = runInChild(dir, run,
                          "wait 500\nsnap " + dir.file("shot.png") + "\nkey Enter\nwait 300\n");
    EXPECT_EQ(r.outcome, 0);
    EXPECT_EQ(r.keys, 0u);
    EXPECT_EQ(r.closed, 0);  // ended before the script did
    if (!c.box) continue;  // it ended before asking for anything
    // The error box stands on a grey band at the bottom of the screen.
    const IndexedPng shot = snapshot(dir, "shot.png");
    EXPECT_EQ(shot.at(shot.width / 2, shot.height - 20), 7);
  }
}

// A Practice shows its photo at the right; one too wide for the screen is left out and the
// text takes the whole width.
TEST(ExerciseText, PhotoAndTooWidePhoto) {
  for (int width : {200, 1000}) {
    SCOPED_TRACE(width);
    TempDir dir;
    fixtures::GifSpec gif;
    gif.screenW = gif.imageW = width;
    gif.screenH = gif.imageH = 60;
    gif.palette.assign(256 * 3, 0);
    gif.palette[200 * 3] = 250;
    gif.indexes.assign(static_cast<size_t>(width * 60), 200);
    ownLibraries(dir, {}, {{"PRAC001.TXT", fixtures::bytesOf(member("Wide", "WIDE.GIF",
                                                                    "some words to type here"))}},
                 {{"WIDE.GIF", fixtures::makeGif(gif)}});
    ExerciseRun run;
    run.ownLibraries = true;
    run.type = 40;
    run.kind = kindPractice;
    run.file = "PRAC001.TXT";
    Result r = runInChild(dir, run, "wait 500\nsnap " + dir.file("shot.png") + "\nkey Esc\nwait 300\n");
    EXPECT_EQ(r.outcome, 0);
    const IndexedPng shot = snapshot(dir, "shot.png");
    int photo = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) photo += shot.at(x, y) == 200;
    EXPECT_EQ(photo, width == 200 ? 200 * 60 : 0);
  }
}

// After a Practice whose errors were mostly on one letter the results page offers its
// reinforcement lesson: Y gives outcome 6 with the lesson's name, and no retry question; N
// goes on to the retry question.
TEST(ExerciseEnd, ReinforcementOffer) {
  TempDir dir;
  ownLibraries(dir, {}, {{"PRAC001.TXT", fixtures::bytesOf(member("Queue", "", "aqa qa"))}});
  ExerciseRun run;
  run.ownLibraries = true;
  run.kind = kindPractice;
  run.file = "PRAC001.TXT";
  run.typeMode = 1;
  const std::string typing = "wait 500\ngap 200\ntype axqa xqa\nkey Enter\nwait 3000\nkey Enter\nwait 500\n";
  Result r = runInChild(dir, run, typing + "key y\nwait 500\n");
  EXPECT_EQ(r.outcome, 6);
  EXPECT_EQ(r.nextFile, "CLES017.TXT");
  EXPECT_EQ(r.letters['Q' - 'A'], 2u);
  EXPECT_EQ(r.keys, 8u);  // counted before the lesson starts

  r = runInChild(dir, run, typing + "key n\nwait 500\nkey y\nwait 300\n");
  EXPECT_EQ(r.outcome, kindPractice);
  EXPECT_EQ(r.nextFile, "-");
}

namespace {

size_t countColour(const IndexedPng& p, uint8_t colour, int wy0, int wy1) {
  size_t n = 0;
  for (int y = wy0 * p.height / 768; y < wy1 * p.height / 768; ++y)
    for (int x = 0; x < p.width; ++x) n += p.at(x, y) == colour;
  return n;
}

bool samePixels(const IndexedPng& a, const IndexedPng& b) {
  return a.width == b.width && a.pixels == b.pixels && a.palette == b.palette;
}

// A Guided run on the test's own lesson.
ExerciseRun guidedOwnLesson() {
  ExerciseRun run;
  run.ownLibraries = true;
  run.guidance = 1;
  return run;
}

}  // namespace

// Guided Normal mode: Enter ends a short line, and a skipped word costs its own characters
// and tallies its letters; Classic refuses the same Enter.
TEST(ExerciseGuided, ASkippedWordCostsItsOwnCharacters) {
  TempDir dir;
  ownLesson(dir, "the cat sat");
  ExerciseRun run = guidedOwnLesson();
  Result r = runInChild(dir, run, std::string("wait 500\ntype the sat\nkey Enter\n") + finishTail);
  EXPECT_EQ(r.outcome, 0);
  EXPECT_EQ(r.keys, 7u);
  EXPECT_EQ(r.errors, 4u);
  for (int i = 0; i < 26; ++i)
    EXPECT_EQ(r.letters[i], std::string("ACT").find(char('A' + i)) != std::string::npos ? 1u : 0u)
        << char('A' + i);
  run.guidance = 0;
  r = runInChild(dir, run, "wait 500\ntype the sat\nkey Enter\nwait 500\nkey Esc\nwait 300\n");
  EXPECT_EQ(r.keys, 0u) << "Classic: the short line is not finished, Escape counts nothing";
}

// F2 pauses: the time paused is not counted, nor are F2 and the key that ends the pause.
TEST(ExerciseGuided, PauseHoldsTheClock) {
  TempDir dir;
  ownLesson(dir, "ab cd ef");
  ExerciseRun run = guidedOwnLesson();
  // Keys a second apart, 21 seconds between F2 and the key after it.
  Result r = runInChild(dir, run, std::string("wait 500\ngap 1000\ntype ab\nkey F2\nwait 20000\n"
                                              "key x\ntype  cd ef\nkey Enter\ngap 150\n") +
                                      finishTail);
  EXPECT_EQ(r.outcome, 0);
  EXPECT_EQ(r.keys, 8u);
  EXPECT_EQ(r.errors, 0u);
  EXPECT_EQ(r.seconds, 9u);  // the nine seconds between the keys, F2 and Enter
}

// The Guided screens in a 16- and a 256-colour mode: a wrong Drill key in light red at the
// cursor, Shift lit with both fingers, the pause cover and the leave question, each put back
// pixel for pixel.
TEST(ExerciseGuided, LookAtTheScreens) {
  TempDir dir;
  for (int16_t type : {int16_t{7}, int16_t{40}}) {
    const std::string t = std::to_string(type);
    ExerciseRun lesson;
    lesson.type = type;
    lesson.typeMode = 1;
    lesson.guidance = 1;
    Result r = runInChild(dir, lesson, "wait 500\nsnap " + dir.file("ready" + t + ".png") +
                                           "\ntype fff\nkey x\nsnap " + dir.file("wrong" + t + ".png") +
                                           "\nkey Space\nsnap " + dir.file("gone" + t + ".png") +
                                           "\ntype jjj\nkey Enter\nsnap " +
                                           dir.file("enter" + t + ".png") + "\nkey Esc\nkey y\n");
    EXPECT_EQ(r.outcome, 0);
    // Light red only on the typed row while the wrong key shows.
    const IndexedPng wrong = snapshot(dir, "wrong" + t + ".png");
    EXPECT_GT(countColour(wrong, 12, 450, 748), 0u);
    EXPECT_EQ(countColour(snapshot(dir, "gone" + t + ".png"), 12, 450, 748), 0u);
    // The yellow hint at the foot: before the first key, gone with it, back when Enter is
    // refused mid-line.
    EXPECT_GT(countColour(snapshot(dir, "ready" + t + ".png"), 14, 749, 768), 30u);
    EXPECT_EQ(countColour(wrong, 14, 749, 768), 0u);
    EXPECT_GT(countColour(snapshot(dir, "enter" + t + ".png"), 14, 749, 768), 30u);

    // "The sun is up. " then a capital T: the left index finger and the right little finger.
    ExerciseRun capitals = lesson;
    capitals.file = "les036.txt";
    r = runInChild(dir, capitals, "wait 500\ntype The sun is up. \nsnap " +
                                      dir.file("shift" + t + ".png") + "\nkey Esc\nkey y\n");
    const IndexedPng shift = snapshot(dir, "shift" + t + ".png");
    const bool large = shift.height >= 600;
    // Fingertips of the left index and the right little finger, and the left little finger.
    const int tips[3][2] = {{large ? 75 : 49, large ? 15 : 9},
                            {large ? 175 : 113, large ? 22 : 14},
                            {large ? 23 : 14, large ? 22 : 14}};
    auto dot = [&](int i) {
      return shift.at(20 * shift.width / 1024 + tips[i][0], 150 * shift.height / 768 + tips[i][1]);
    };
    EXPECT_EQ(dot(0), guidedDotColour);
    EXPECT_EQ(dot(1), guidedDotColour);
    EXPECT_EQ(dot(2), 15);

    // Normal mode in a Lesson (no clock on the screen to change between the snapshots).
    ExerciseRun normal = lesson;
    normal.typeMode = 0;
    r = runInChild(dir, normal,
                   "wait 500\ntype ffx\nsnap " + dir.file("typed" + t + ".png") + "\nkey F2\nsnap " +
                       dir.file("pause" + t + ".png") + "\nkey x\nsnap " + dir.file("resumed" + t + ".png") +
                       "\nkey Esc\nsnap " + dir.file("leave" + t + ".png") + "\nkey n\nsnap " +
                       dir.file("stayed" + t + ".png") + "\nkey Esc\nkey y\n");
    EXPECT_EQ(r.outcome, 0);
    const IndexedPng typed = snapshot(dir, "typed" + t + ".png");
    EXPECT_GT(countColour(typed, 12, 300, 748), 0u) << "the wrong x in light red";
    EXPECT_FALSE(samePixels(typed, snapshot(dir, "pause" + t + ".png")));
    EXPECT_TRUE(samePixels(typed, snapshot(dir, "resumed" + t + ".png")));
    EXPECT_FALSE(samePixels(typed, snapshot(dir, "leave" + t + ".png")));
    EXPECT_TRUE(samePixels(typed, snapshot(dir, "stayed" + t + ".png")));
  }
}

// Guided: the two questions after the results page say which keys answer them, in place of
// the page's "any key"; Classic keeps the foot of the screen as it was.
TEST(ExerciseGuided, TheQuestionsAfterTheResultsSayTheirKeys) {
  TempDir dir;
  // Guided offers a letter typed at least 20 times: q, here 23 times.
  const char* qs = " qqqq qqqq qqqq qqqq qqqq";
  ownLibraries(dir, {},
               {{"PRAC001.TXT", fixtures::bytesOf(member("Queue", "", std::string("aqa qa") + qs))}});
  for (uint8_t guidance : {uint8_t{1}, uint8_t{0}}) {
    ExerciseRun run;
    run.ownLibraries = true;
    run.kind = kindPractice;
    run.file = "PRAC001.TXT";
    run.typeMode = 1;
    run.guidance = guidance;
    const std::string g = std::to_string(guidance);
    Result r = runInChild(dir, run, "wait 500\ngap 200\ntype axqa xqa" + std::string(qs) + "\nkey Enter\nwait 3000\nsnap " +
                                        dir.file("page" + g + ".png") + "\nkey Enter\nsnap " +
                                        dir.file("weak" + g + ".png") + "\nkey n\nsnap " +
                                        dir.file("again" + g + ".png") + "\nkey n\nwait 300\n");
    EXPECT_EQ(r.outcome, 0);
    const IndexedPng page = snapshot(dir, "page" + g + ".png");
    const int footTop = 749 * page.height / 768;
    auto foot = [&](const IndexedPng& p) {
      return std::vector<uint8_t>(p.pixels.begin() + footTop * p.width, p.pixels.end());
    };
    for (const char* question : {"weak", "again"}) {
      const IndexedPng shot = snapshot(dir, question + g + ".png");
      if (guidance == 1) {
        EXPECT_GT(countColour(shot, 14, 749, 768), 30u) << question;
        EXPECT_TRUE(foot(shot) != foot(page)) << question << ": still \"Press any key to continue\"";
      } else {
        EXPECT_EQ(countColour(shot, 14, 749, 768), 0u) << question;
      }
    }
  }
}

// A timed Test stops the moment its time runs out, mid-line, with the figures of what was
// typed: typed on at 15 WPM past its end, it records one Test of 60 s and its results page
// stays up through the letters, blanks and the "y" that follow. The whole-passage Test (and
// a timed one in Classic) goes on.
TEST(ExerciseGuided, ATimedTestStopsAtItsTime) {
  TempDir dir;
  std::string body;
  for (int i = 0; i < 100; ++i) body += "fj dk ";
  ownLibraries(dir, {}, {{"PRAC001.TXT", fixtures::bytesOf(member("Passage", "", body))}});
  ExerciseRun run = guidedOwnLesson();
  run.kind = kindTest;
  run.file = "PRAC001.TXT";
  run.typeMode = 1;
  run.testMinutes = 1;
  // A key every 800 ms is 15 WPM: 76 keys reach the 60th second, 44 more come after it.
  const std::string typing = "wait 500\ngap 800\ntype " + body.substr(0, 120) + "\n";
  Result r = runInChild(dir, run, typing + "wait 2000\nsnap " + dir.file("page.png") +
                                      "\ntype y yes\nsnap " + dir.file("later.png") + "\n");
  EXPECT_EQ(r.outcome, 0);
  EXPECT_EQ(r.closed, 1) << "closed on the results page";
  EXPECT_GE(r.keys, 75u);
  EXPECT_LE(r.keys, 76u);
  EXPECT_EQ(r.seconds, 60u);
  EXPECT_EQ(r.errors, 0u) << "the rest of the line, not reached, costs nothing";
  EXPECT_TRUE(samePixels(snapshot(dir, "page.png"), snapshot(dir, "later.png")));
  Journal j;
  ASSERT_EQ(openJournal(j, dir.file("JOURNAL.DB"), true), 0);
  std::vector<JournalExercise> rows;
  int total = 0;
  ASSERT_EQ(journalRecent(j, 0, 10, rows, &total), 0);
  closeJournal(j);
  ASSERT_EQ(total, 1);
  EXPECT_EQ(rows[0].kind, kindTest);
  EXPECT_TRUE(rows[0].finished);
  EXPECT_EQ(rows[0].seconds, 60u);

  // A close while "Time is up" holds the screen: the Test is counted and the run ends there.
  r = runInChild(dir, run, "wait 500\ntype fj\nwait 60400\nclose\n");
  EXPECT_EQ(r.closed, 1);
  EXPECT_EQ(r.keys, 2u);
  EXPECT_EQ(r.seconds, 60u);

  // Normal mode: the line cut by the clock counts only what was typed of it.
  run.typeMode = 0;
  r = runInChild(dir, run, "wait 500\ntype fj dx\nwait 61000\nkey Enter\n" + std::string(finishTail));
  EXPECT_EQ(r.keys, 5u);
  EXPECT_EQ(r.errors, 1u);
  EXPECT_EQ(r.seconds, 60u);
  for (uint8_t minutes : {uint8_t{0}, uint8_t{1}}) {
    run.testMinutes = minutes;
    run.guidance = minutes == 0 ? 1 : 0;
    r = runInChild(dir, run, "wait 500\ntype fj\nwait 61000\nkey Enter\n" + std::string(finishTail));
    EXPECT_EQ(r.keys, 0u) << "still typing at the close: nothing counted";
    EXPECT_EQ(r.closed, 1);
  }
}

namespace {

// A one-row lesson of 100 characters, many letters and none of them 10 times: its mistakes
// stand out on no key, so a failed try is taken again rather than sent to the Weak keys lesson.
const std::string pangrams =
    "the quick brown fox jumps over the lazy dog the quick brown fox jumps over the lazy dog pack my box.";

// The lesson typed in Drill with a neighbour's key before the expected one at each position.
std::string typedWithSlips(const std::vector<std::pair<size_t, char>>& slips) {
  std::string typed;
  for (size_t i = 0; i < pangrams.size(); ++i) {
    for (const auto& [at, key] : slips)
      if (at == i) typed += key;
    typed += pangrams[i];
  }
  return typed;
}

ExerciseRun guidedDrillLessons(const TempDir& dir) {
  ownLibraries(dir, {{"les001.txt", fixtures::bytesOf(member("Pangrams", "", pangrams))},
                     {"les002.txt", fixtures::bytesOf(member("More", "", "fj"))}});
  ExerciseRun run = guidedOwnLesson();
  run.typeMode = 1;
  run.type = 40;
  return run;
}

// Past the end of the typing (late by the slips' beeps and flashes), the congratulation and the
// results page: the retry question.
constexpr const char* toQuestion = "\nkey Enter\nwait 5000\nkey Enter\nwait 500\n";

std::string questionLine(const IndexedPng& p, int top) {
  return shell::readRomLine(p, 160, top, 864, top + 24, 15);
}

}  // namespace

// Guided names the next step and Enter takes it: at 89 % this lesson again, at 97 % and above
// the aim the next lesson.
TEST(ExerciseGuided, TheNextStepIsTheQuestionsDefault) {
  TempDir dir;
  ExerciseRun run = guidedDrillLessons(dir);
  const struct {
    std::vector<std::pair<size_t, char>> slips;
    int accuracy;
    const char* next;
    const char* line;
  } cases[] = {
      {{{4, 'w'}, {5, 'y'}, {6, 'o'}, {7, 'x'}, {8, 'l'}, {10, 'v'}, {11, 'e'}, {13, 'e'},
        {14, 'm'}, {16, 'd'}, {18, 'z'}},
       89, "-", "Next: this Lesson again (95 percent and your aim pass)"},
            // (The title follows the number when the lesson index has been read; here it is not.)
      {{{4, 'w'}, {5, 'y'}, {6, 'o'}}, 97, "les002.txt", "Next: Lesson 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    const std::string script = "wait 500\ntype " + typedWithSlips(c.slips) + toQuestion +
                               "snap " + dir.file("question.png") + "\nkey Enter\nwait 300\n";
    Result r = runInChild(dir, run, script);
    EXPECT_EQ(accuracyPercent(r.keys, r.errors), c.accuracy);
    EXPECT_GE(r.speed, 15u);
    EXPECT_EQ(r.outcome, kindLesson);
    EXPECT_EQ(r.nextFile, c.next);
    EXPECT_EQ(questionLine(snapshot(dir, "question.png"), 364), c.line);
  }
}

// The second page of the results: the text with the three slips in light red at their places
// and what was typed in yellow under each; Left goes back, and a close there ends the run.
TEST(ExerciseGuided, TheSecondPageShowsWhatWasTyped) {
  TempDir dir;
  ExerciseRun run = guidedDrillLessons(dir);
  const std::string script = "wait 500\ntype " + typedWithSlips({{4, 'w'}, {20, 'e'}, {41, 'f'}}) +
                             "\nkey Enter\nwait 5000\nkey x\nsnap " + dir.file("page.png") +
                             "\nkey y\nkey Space\nkey Right\nsnap " +
                             dir.file("typed.png") + "\nkey Left\nsnap " + dir.file("back.png") +
                             "\nkey Right\nclose\n";
  Result r = runInChild(dir, run, script);
  EXPECT_EQ(r.closed, 1);
  EXPECT_EQ(r.errors, 3u);
  const IndexedPng typed = snapshot(dir, "typed.png");
  std::string right = pangrams, wrong(right.size(), ' '),
              instead(right.size(), ' ');
  for (const auto& [at, key] : std::vector<std::pair<size_t, char>>{{4, 'w'}, {20, 'e'}, {41, 'f'}}) {
    wrong[at] = right[at];
    instead[at] = key;
    right[at] = ' ';
  }
  auto trimmed = [](std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s.substr(s.find_first_not_of(' '));
  };
  EXPECT_EQ(shell::readRomLine(typed, 40, 210, 1000, 236, 15), trimmed(right));
  EXPECT_EQ(shell::readRomLine(typed, 40, 210, 1000, 236, 12), trimmed(wrong));
  EXPECT_EQ(shell::readRomLine(typed, 40, 228, 1000, 252, 14), trimmed(instead));
  EXPECT_TRUE(samePixels(snapshot(dir, "page.png"), snapshot(dir, "back.png")))
      << "a letter typed on leaves the page as it is, and Left puts it back";
}

// Guided offers the letter of the highest error rate: after a month whose weak keys are p, b
// and y (while e, typed far more often, holds the most errors), a Practice with its mistakes on
// e offers one of them; Classic offers the chart's tallest bar, E.
TEST(ExerciseGuided, TheOfferFollowsTheErrorRate) {
  TempDir dir;
  {
    Journal j;
    ASSERT_EQ(openJournal(j, dir.file("JOURNAL.DB")), 0);
    static KeyTally tally;
    for (int day = 0; day < 30; ++day)
      for (int k = 0; k < 2; ++k) {
        clearKeyTally(tally);
        const struct {
          char ch;
          int keys, errors;
        } counts[] = {{'e', 200, 10}, {'p', 30, 9}, {'b', 25, 6}, {'y', 30, 6}, {'t', 150, 2}};
        for (const auto& c : counts)
          for (int i = 0; i < c.keys; ++i) tallyKey(tally, c.ch, i < c.errors ? 'x' : c.ch);
        JournalExercise e;
        e.started = isoUtc(1767225600000LL + day * 86400000LL + k * 3600000LL);
        e.ended = e.started;
        e.kind = kindLesson;
        e.member = "les001.txt";
        e.title = "A lesson";
        e.seconds = 120;
        e.keys = 435;
        e.errors = 33;
        e.finished = true;
        ASSERT_EQ(recordExercise(j, e, &tally), 0);
      }
    closeJournal(j);
  }
  ownLibraries(dir, {}, {{"PRAC001.TXT", fixtures::bytesOf(member("Trees", "", "see three green trees"))}});
  ExerciseRun run;
  run.ownLibraries = true;
  run.kind = kindPractice;
  run.file = "PRAC001.TXT";
  run.typeMode = 1;
  for (uint8_t guidance : {uint8_t{1}, uint8_t{0}}) {
    run.guidance = guidance;
    Result r = runInChild(dir, run, "wait 500\ntype swee threwe green trewes\nkey Enter\nwait 5000\nkey Enter\n"
                                    "wait 500\nkey y\nwait 300\n");
    EXPECT_EQ(r.outcome, 6);
    if (guidance == 1)
      EXPECT_TRUE(r.nextFile == "CLES016.TXT" || r.nextFile == "CLES002.TXT" || r.nextFile == "CLES025.TXT")
          << r.nextFile;
    else
      EXPECT_EQ(r.nextFile, "CLES005.TXT");
  }
}
