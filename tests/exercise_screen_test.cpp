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

#include "app/context.h"
#include "data/user_record.h"
#include "exercise/exercise.h"
#include "exercise/exercise_internal.h"
#include "fixtures.h"
#include "kit/device/device.h"
#include "kit/device/png_writer.h"
#include "kit/kit.h"

namespace {

using fixtures::TempDir;

#define CHILD_CHECK(cond)                                                    \
  do {                                                                       \
    if (!(cond)) {                                                           \
      std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
      std::exit(1);                                                          \
    }                                                                        \
  } while (0)

// The context as the start-up leaves it for a display type, with the built libraries.
void setUpContext(AppContext& ctx, int16_t type, uint8_t typeMode, const char* typingFont) {
  std::memset(&ctx, 0, sizeof ctx);
  CHILD_CHECK(setDisplayType(type) == 0 && setGraphicsMode(1) == 0);
  ctx.videoMode = ctx.nextVideoMode = type;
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
  std::snprintf(ctx.typingFont, sizeof ctx.typingFont, "%s", typingFont);
  ctx.typeMode = typeMode;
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
};

// In the child: the script runs against one exercise; its outcome and the learner's totals
// are written to result.txt.
[[noreturn]] void runChild(const TempDir& dir, const ExerciseRun& run, const std::string& script) {
  const std::string path = dir.file("script.txt");
  std::ofstream(path, std::ios::binary) << script;
  CHILD_CHECK(chdir(QK_RUN_DIR) == 0);
  std::string arg0 = "quillkey-replay";
  char* argv[] = {arg0.data(), const_cast<char*>(path.c_str()), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);
  AppContext& ctx = appContext;
  setUpContext(ctx, run.type, run.typeMode, run.typingFont);
  userRecord = UserRecord{};
  userRecord.aimWpm = 15;
  const int16_t outcome = runExercise(run.file, run.kind, ctx);
  FILE* out = std::fopen(dir.file("result.txt").c_str(), "w");
  CHILD_CHECK(out != nullptr);
  std::fprintf(out, "%d %u %u %u %u %u", outcome, userRecord.totalKeys, userRecord.totalErrors,
               userRecord.totalSeconds, userRecord.aimWpm, exerciseCounters.speedWpm);
  for (uint32_t e : userRecord.letterErrors) std::fprintf(out, " %u", e);
  std::fclose(out);
  std::exit(0);
}

struct Result {
  int outcome = -99;
  unsigned keys = 0, errors = 0, seconds = 0, aim = 0, speed = 0;
  unsigned letters[26] = {};
};

Result runInChild(const TempDir& dir, const ExerciseRun& run, const std::string& script) {
  EXPECT_EXIT(runChild(dir, run, script), ::testing::ExitedWithCode(0), "");
  Result r;
  std::ifstream in(dir.file("result.txt"));
  in >> r.outcome >> r.keys >> r.errors >> r.seconds >> r.aim >> r.speed;
  for (unsigned& e : r.letters) in >> e;
  return r;
}

[[maybe_unused]] IndexedPng snapshot(const TempDir& dir, const std::string& name) {
  IndexedPng png;
  std::string error;
  EXPECT_EQ(readIndexedPng(dir.file(name), &png, &error), 0) << error;
  return png;
}

}  // namespace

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
  }
  std::system(("cp " + dir.path + "/*.png /tmp/x/").c_str());
}
