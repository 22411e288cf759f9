// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu as a learner drives it: keys and clicks from a replay script, in a child
// process (the scripted device is global state), through chooseActivity on a real screen
// set-up with small libraries made here. The child writes what the menu left behind into
// result.txt; the snapshots the script takes show what it drew. Then the menus in the whole
// program, end to end: leaving, the preferences that reach the settings file, the volume
// dialog, clicks, screens put back exactly, and closing the program from any of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/context.h"
#include "app/display.h"
#include "data/learner.h"
#include "data/title_index.h"
#include "data/volumes.h"
#include "kit/device/device.h"
#include "kit/device/png_writer.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "support/child.h"
#include "support/fixtures.h"
#include "support/shell_replay.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/lists.h"
#include "ui/menu.h"

namespace {

using fixtures::TempDir;

struct MenuSetup {
  int16_t mode = 37;
  std::vector<std::string> volumeTitles = {"First Volume"};
  std::vector<std::string> lessons = {"Home Row", "Upper Row", "Lower Row"};
  std::vector<std::string> practices = {"Practice One", "Practice Two", "Practice Three"};
  bool lessonLibrary = true;  // false: a broken one
  uint8_t typeMode = 0;
  uint8_t guidance = 0;
  const char* typingFont = "FONT011.GFT";
  std::vector<int32_t> allocationLimits;  // runs out of memory with these first
};

// "info.ini": lines of 79 characters padded with blanks and a line end.
fixtures::Bytes indexMember(const std::string& header, const std::vector<std::string>& titles) {
  std::string text;
  auto line = [&](const std::string& s) {
    std::string l = s.substr(0, 79);
    l.resize(79, ' ');
    text += l + "\r\n";
  };
  line(header);
  for (const std::string& t : titles) line(t);
  line("");
  return fixtures::bytesOf(text);
}

void writeLibraries(const TempDir& dir, const MenuSetup& s) {
  // A broken lesson library is found first (the program's folder holds a real one).
  fixtures::writeFile(dir.file("LESSON.GXL"),
                      s.lessonLibrary
                          ? fixtures::makeLibrary({{"info.ini", indexMember("[lesson]", s.lessons)}})
                          : fixtures::bytesOf("not a library"));
  for (size_t v = 0; v < s.volumeTitles.size() || v == 0; ++v) {
    const std::string name = "PRAC00" + std::to_string(v) + ".GXL";
    fixtures::writeFile(dir.file(name), fixtures::makeLibrary(
                                            {{"info.ini", indexMember("[practice]", s.practices)}}));
  }
}

std::vector<uint8_t> screenCopy() {
  return std::vector<uint8_t>(
      kitScreen.pixels,
      kitScreen.pixels + static_cast<size_t>(kitScreen.width) * kitScreen.height);
}

void childRunMenu(const TempDir& dir, const MenuSetup& s, const std::string& script) {
  CHILD_CHECK(chdir(dir.path.c_str()) == 0);
  {
    std::ofstream(dir.file("script.txt"), std::ios::binary) << script;
  }
  std::string arg0 = "quillkey-replay", path = dir.file("script.txt");
  char* argv[] = {arg0.data(), path.data(), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);

  AppContext& ctx = appContext;
  std::memset(&ctx, 0, sizeof(ctx));
  videoModeCandidates[0] = static_cast<int8_t>(s.mode);
  CHILD_CHECK(setUpDisplay(ctx, videoModeCandidates) == 0);
  ctx.world[2] = 1024;
  ctx.world[3] = 768;
  ctx.viewport[2] = ctx.maxX;
  ctx.viewport[3] = ctx.maxY;
  CHILD_CHECK(setUpViewport(ctx) == 0);
  std::strcpy(ctx.libPractice.fileName, "PRAC000.GXL");
  std::strcpy(ctx.libPhoto.fileName, "PHOTO000");
  nameLibraries(ctx);
  Preferences& p = preferences();
  p = defaultPreferences();
  p.typeMode = s.typeMode;
  p.guidance = s.guidance;
  p.typingFont = typingFontCode(s.typingFont);
  std::memset(volumes, 0, sizeof(VolumeEntry) * volumeTableSize);
  for (size_t v = 0; v < s.volumeTitles.size(); ++v)
    std::snprintf(volumes[v].title, sizeof(volumes[v].title), "%s", s.volumeTitles[v].c_str());

  // Something under the menus to be put back: diagonal stripes.
  for (int y = 0; y < kitScreen.height; ++y)
    for (int x = 0; x < kitScreen.width; ++x)
      kitScreen.pixels[y * kitScreen.width + x] = static_cast<uint8_t>(1 + (x + y) % 6);
  rasterMarkDirty(0, 0, kitScreen.width - 1, kitScreen.height - 1);
  // ... and the main screen's help band, which the menu clears when it ends.
  setFillStyle(0, 1, 0);
  drawFramedRect(1, 718, 1024, 768, 3, 9, 1);
  const std::vector<uint8_t> before = screenCopy();

  std::ofstream out(dir.file("result.txt"));
  for (int32_t limit : s.allocationLimits) {
    uiAllocationsLeft = limit;
    out << "oom" << limit << "=" << chooseActivity(ctx, 0) << "\n";
    uiAllocationsLeft = -1;
  }
  std::memset(exerciseFile, 0, sizeof(exerciseFile));
  const int16_t code = chooseActivity(ctx, 0);
  out << "code=" << code << "\n"
      << "file=" << exerciseFile << "\n"
      << "typeMode=" << int(p.typeMode) << "\n"
      << "guidance=" << int(p.guidance) << "\n"
      << "testMinutes=" << int(p.testMinutes) << "\n"
      << "course=" << int(p.course) << "\n"
      << "showIntro=" << int(p.showIntro) << "\n"
      << "font=" << typingFontName(p) << "\n"
      << "storedVideoMode=" << int(p.videoMode) << "\n"
      << "videoMode=" << ctx.videoMode << "\n"
      << "practice=" << ctx.libPractice.fileName << "\n"
      << "photo=" << ctx.libPhoto.fileName << "\n"
      << "restored=" << (screenCopy() == before) << "\n"
      << "saveCount=" << uiState.saveCount << "\n"
      << "closed=" << isCloseRequested() << "\n";
  out.close();
  std::exit(0);
}

using Result = std::map<std::string, std::string>;

Result runMenu(const TempDir& dir, const MenuSetup& s, const std::string& script) {
  writeLibraries(dir, s);
  EXPECT_EXIT(childRunMenu(dir, s, script), testing::ExitedWithCode(0), "");
  Result r;
  std::ifstream in(dir.file("result.txt"));
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return r;
}

IndexedPng snap(const TempDir& dir, const std::string& name) {
  IndexedPng png;
  std::string error;
  EXPECT_EQ(readIndexedPng(dir.file(name), &png, &error), 0) << name << ": " << error;
  return png;
}

bool samePixels(const TempDir& dir, const std::string& a, const std::string& b) {
  return snap(dir, a).pixels == snap(dir, b).pixels;
}

// Main menu items at 640 x 480 (world units): item i from y = 20 + 42 i, 39 high.
constexpr int itemX = 120;
int itemY(int i) { return 20 + 42 * i + 19; }

}  // namespace

TEST(UiMenuRun, KeysChooseFromTheMainMenu) {
  struct Case {
    const char* script;
    const char* code;
    const char* file;
  };
  const Case cases[] = {
      {"wait 200\nkey Down x7\nkey Enter\n", "3", ""},
      {"wait 200\nkey Esc\n", "3", ""},
      {"wait 200\nkey Up\nkey Enter\n", "3", ""},  // Up on Option wraps to Exit
      {"wait 200\nkey Down\nkey Enter\nkey Down\nkey Enter\n", "4", "les002.txt"},
      {"wait 200\nkey Down x2\nkey Enter\nkey End\nkey Enter\n", "5", "PRAC003.TXT"},
      {"wait 200\nkey Down x4\nkey Enter\n", "7", ""},
      {"wait 200\nkey Down x5\nkey Enter\n", "8", ""},  // Progress, between Statistic and About
      // Home and End jump; PageDown, Left, Right and letters move nothing.
      {"wait 200\nkey End\nkey Home\nkey PageDown\nkey Right\nkey Left\nkey q\nkey Down\n"
       "key Enter\nkey Enter\n",
       "4", "les001.txt"},
      // A cancelled list leaves the menu as it was: Lesson still current.
      {"wait 200\nkey Down\nkey Enter\nkey Esc\nkey Enter\nkey Down x2\nkey Enter\n", "4",
       "les003.txt"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Result r = runMenu(dir, MenuSetup{}, c.script);
    EXPECT_EQ(r["code"], c.code) << c.script;
    EXPECT_EQ(r["file"], c.file) << c.script;
    EXPECT_EQ(r["restored"], "1") << c.script;
    EXPECT_EQ(r["saveCount"], "0") << c.script;
  }
}

TEST(UiMenuRun, PreferencesReachTheContextWhenTheMenuEnds) {
  struct Case {
    const char* script;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      // Option, Type Mode, Down, Space, Enter: Drill; without Space the tick stays.
      {"wait 200\nkey Enter\nkey Down x2\nkey Enter\nkey Down\nkey Space\nkey Enter\nkey Esc\n"
       "key Esc\n",
       "typeMode", "1"},
      {"wait 200\nkey Enter\nkey Down x2\nkey Enter\nkey Down\nkey Enter\nkey Esc\nkey Esc\n",
       "typeMode", "0"},
      // Cancel keeps the old value even after Space.
      {"wait 200\nkey Enter\nkey Down x2\nkey Enter\nkey Down\nkey Space\nkey Esc\nkey Esc\n"
       "key Esc\n",
       "typeMode", "0"},
      {"wait 200\nkey Enter\nkey Down x3\nkey Enter\nkey Down x3\nkey Space\nkey Enter\n"
       "key Esc\nkey Esc\n",
       "font", "FONT013.GFT"},
      {"wait 200\nkey Enter\nkey Down x3\nkey Enter\nkey End\nkey Space\nkey Enter\nkey Esc\n"
       "key Esc\n",
       "font", ""},
      // Guidance, the fifth item: Classic until Guided is ticked and confirmed.
      {"wait 200\nkey Enter\nkey Down x4\nkey Enter\nkey Down\nkey Space\nkey Enter\nkey Esc\n"
       "key Esc\n",
       "guidance", "1"},
      {"wait 200\nkey Enter\nkey Down x4\nkey Enter\nkey Down\nkey Space\nkey Esc\nkey Esc\n"
       "key Esc\n",
       "guidance", "0"},
      // Course, the seventh item (right after Keyboard): the keyboard's own until English is
      // ticked.
      {"wait 200\nkey Enter\nkey Down x6\nkey Enter\nkey Down\nkey Space\nkey Enter\nkey Esc\n"
       "key Esc\n",
       "course", "1"},
      {"wait 200\nkey Enter\nkey Enter\nkey Space\nkey Enter\nkey Esc\nkey Esc\n", "showIntro",
       "0"},
      // A new video mode is stored for the next start; the mode in use stays.
      {"wait 200\nkey Enter\nkey Down\nkey Enter\nkey Space\nkey Enter\nkey Esc\nkey Esc\n",
       "storedVideoMode", "40"},
      {"wait 200\nkey Enter\nkey Down\nkey Enter\nkey Space\nkey Enter\nkey Esc\nkey Esc\n",
       "videoMode", "37"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Result r = runMenu(dir, MenuSetup{}, c.script);
    EXPECT_EQ(r["code"], "3") << c.script;
    EXPECT_EQ(r[c.key], c.value) << c.script;
  }
}

// Guided: the Test asks for its length first; the list opens on the ticked row (the whole
// passage), Enter takes the highlighted row, Cancel starts nothing. Guided chosen in the same
// menu call asks at once.
TEST(UiMenuRun, GuidedTestAsksForItsLength) {
  const struct {
    uint8_t guidance;
    const char* script;
    const char* code;
    const char* minutes;
  } cases[] = {
      {1, "wait 200\nkey Down x3\nkey Enter\nkey Enter\n", "6", "0"},
      {1, "wait 200\nkey Down x3\nkey Enter\nkey Down\nkey Enter\n", "6", "1"},
      {1, "wait 200\nkey Down x3\nkey Enter\nkey Down x3\nkey Enter\n", "6", "5"},
      {1, "wait 200\nkey Down x3\nkey Enter\nkey Home\nkey Esc\nkey Esc\n", "3", "0"},
      {0, "wait 200\nkey Enter\nkey Down x4\nkey Enter\nkey Down\nkey Space\nkey Enter\nkey Esc\n"
          "key Down x3\nkey Enter\nkey Down\nkey Enter\n", "6", "1"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    MenuSetup s;
    s.guidance = c.guidance;
    Result r = runMenu(dir, s, c.script);
    EXPECT_EQ(r["code"], c.code) << c.script;
    EXPECT_EQ(r["testMinutes"], c.minutes) << c.script;
  }
}

TEST(UiMenuRun, VolumeDialogComesFirstWithSeveralVolumes) {
  MenuSetup two;
  two.volumeTitles = {"First Volume", "Second Volume"};
  struct Case {
    const char* script;
    const char* practice;
    const char* photo;
  };
  const Case cases[] = {
      {"wait 200\nkey Down\nkey Space\nkey Enter\nkey Esc\n", "PRAC001.GXL", "PHOTO001.XGA"},
      {"wait 200\nkey Down\nkey Space\nkey Esc\nkey Esc\n", "PRAC000.GXL", "PHOTO000.XGA"},
      {"wait 200\nkey Down\nkey Enter\nkey Esc\n", "PRAC000.GXL", "PHOTO000.XGA"},
      // A close in the dialog: the menu call still ends and stores.
      {"wait 200\nkey Down\nkey Space\n", "PRAC000.GXL", "PHOTO000.XGA"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Result r = runMenu(dir, two, c.script);
    EXPECT_EQ(r["code"], "3") << c.script;
    EXPECT_EQ(r["practice"], c.practice) << c.script;
    EXPECT_EQ(r["photo"], c.photo) << c.script;
    EXPECT_EQ(r["restored"], "1") << c.script;
  }
  // One volume: no dialog, the first key goes to the menu.
  TempDir dir;
  Result r = runMenu(dir, MenuSetup{}, "wait 200\nkey Down\nkey Enter\nkey Enter\n");
  EXPECT_EQ(r["code"], "4");
}

TEST(UiMenuRun, MouseRules) {
  char test[64], outside[64];
  std::snprintf(test, sizeof(test), "click %d %d", itemX, itemY(3));
  std::snprintf(outside, sizeof(outside), "click %d %d", 800, 500);
  struct Case {
    std::string script;
    const char* code;
  };
  const std::string t = test, o = outside;
  const Case cases[] = {
      // One click on Test highlights it, a second starts it.
      {"wait 200\n" + t + "\n" + t + "\n", "6"},
      {"wait 200\n" + t + "\nkey Esc\n", "3"},
      {"wait 200\n" + t + "\nkey Enter\n", "6"},
      // A right click does nothing: Option is still current.
      {"wait 200\n" + t + " right\n" + t + " right\nkey Enter\nkey Esc\nkey Esc\n", "3"},
      // A click outside the main menu does nothing; outside the submenu it closes only that.
      {"wait 200\n" + o + "\nkey Down\nkey Enter\nkey Enter\n", "4"},
      {"wait 200\nkey Enter\n" + o + "\nkey Down\nkey Enter\nkey Enter\n", "4"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Result r = runMenu(dir, MenuSetup{}, c.script);
    EXPECT_EQ(r["code"], c.code) << c.script;
    if (std::string(c.code) == "6") {
      EXPECT_TRUE(r["file"] == "PRAC001.txt" || r["file"] == "PRAC002.txt" ||
                  r["file"] == "PRAC003.txt")
          << r["file"];
    }
  }
  // Clicks in a list: a first click on a row highlights it, a second confirms it; a click
  // outside the dialog cancels it.
  TempDir dir;
  char row[64];
  std::snprintf(row, sizeof(row), "click %d %d", 400, 20 + 39 + 19 + 39 + 19);  // row 1
  const std::string rowClick = row;
  Result r = runMenu(dir, MenuSetup{},
                     "wait 200\nkey Down\nkey Enter\n" + o + "\nkey Enter\n" + rowClick + "\n" +
                         rowClick + "\n");
  EXPECT_EQ(r["code"], "4");
  EXPECT_EQ(r["file"], "les002.txt");

  // The scroll bar of a 25-title list beside the main menu: the arrows step like Up and
  // Down; a click on the track makes that band's item the top of the page.
  MenuSetup many;
  many.practices.clear();
  for (int i = 1; i <= 25; ++i) many.practices.push_back("Practice " + std::to_string(i));
  struct Scroll {
    const char* clicks;
    const char* file;
  };
  const Scroll scrolls[] = {
      {"click 553 455\nclick 553 455\nclick 553 455\n", "PRAC004.TXT"},
      {"click 553 90\n", "PRAC025.TXT"},
      {"click 553 430\n", "PRAC025.TXT"},
      {"click 553 110\n", "PRAC001.TXT"},
      {"click 553 200\n", "PRAC011.TXT"},
  };
  for (const Scroll& c : scrolls) {
    TempDir d;
    Result rs = runMenu(d, many, std::string("wait 200\nkey Down x2\nkey Enter\n") + c.clicks +
                                     "key Enter\n");
    EXPECT_EQ(rs["code"], "5") << c.clicks;
    EXPECT_EQ(rs["file"], c.file) << c.clicks;
  }

  // A choice list by mouse: the first click highlights a row, the second moves the tick, OK
  // confirms; Cancel keeps the old value.
  for (const char* button : {"click 500 214\n", "click 650 214\n"}) {
    TempDir d;
    Result rc = runMenu(d, MenuSetup{},
                        std::string("wait 200\nkey Enter\nkey Down x2\nkey Enter\n"
                                    "click 500 136\nclick 500 136\n") +
                            button + "key Esc\nkey Esc\n");
    EXPECT_EQ(rc["code"], "3");
    EXPECT_EQ(rc["typeMode"], std::strstr(button, "500") ? "1" : "0") << button;
  }
}

// Every practice of the volume can be the Test's, each as often, over every seed the clock
// can give the generator.
TEST(UiMenu, TheTestDrawsEveryPracticeAlike) {
  for (const int16_t n : {1, 2, 3, 7, 20, 100}) {
    std::vector<int> hits(static_cast<size_t>(n) + 1, 0);
    for (uint32_t seed = 0; seed <= 0xFFFF; ++seed) {
      seedRandom(static_cast<uint16_t>(seed));
      const int16_t pick = pickTestPractice(n);
      ASSERT_GE(pick, 1) << n;
      ASSERT_LE(pick, n) << n;
      ++hits[static_cast<size_t>(pick)];
    }
    const double even = 65536.0 / n;
    for (int16_t i = 1; i <= n; ++i)
      EXPECT_NEAR(hits[static_cast<size_t>(i)], even, even * 0.1 + 10) << i << " of " << n;
  }
  EXPECT_EQ(pickTestPractice(0), 0);
}

TEST(UiMenuRun, EmptyListsAndTheTestDraw) {
  struct Case {
    std::vector<std::string> lessons, practices;
    const char* script;
    const char* code;
    const char* file;
  };
  const std::vector<std::string> none, one = {"Only One"}, three = {"A", "B", "C"};
  const Case cases[] = {
      // No lesson titles: Lesson does not open, the menu stays; Practice still works.
      {none, three, "wait 200\nkey Down\nsnap a.png\nkey Enter\nsnap b.png\nkey Down\nkey Enter\n"
                    "key Enter\n",
       "5", "PRAC001.TXT"},
      {three, none, "wait 200\nkey Down x2\nkey Enter\nkey Up\nkey Enter\nkey Enter\n", "4",
       "les001.txt"},
      // One practice title: the Test takes it; none: the menu stays.
      {three, one, "wait 200\nkey Down x3\nkey Enter\n", "6", "PRAC001.txt"},
      {three, none, "wait 200\nkey Down x3\nsnap a.png\nkey Enter\nsnap b.png\nkey Esc\n", "3",
       ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MenuSetup s;
    s.lessons = c.lessons;
    s.practices = c.practices;
    Result r = runMenu(dir, s, c.script);
    EXPECT_EQ(r["code"], c.code) << c.script;
    EXPECT_EQ(r["file"], c.file) << c.script;
    if (std::strstr(c.script, "snap b.png") != nullptr) {
      EXPECT_TRUE(samePixels(dir, "a.png", "b.png")) << c.script;
    }
  }
}

TEST(UiMenuRun, FailedIndexAndOutOfMemory) {
  // The index cannot be read: the reader reports it (a key closes the box), the run leaves
  // as by Exit and then fails.
  {
    TempDir dir;
    MenuSetup s;
    s.lessonLibrary = false;
    Result r = runMenu(dir, s, "wait 200\nkey a\n");
    EXPECT_EQ(r["code"], std::to_string(menuLeaveAfterFailure));
    EXPECT_EQ(r["restored"], "1");
  }
  // Out of memory at any point of the builders: leave at once (3), the preferences as they
  // were; with memory the same call goes on to the menu.
  TempDir dir;
  MenuSetup s;
  s.typeMode = 1;
  s.allocationLimits = {0, 1, 21, 22, 25, 40, 60, 75};
  Result r = runMenu(dir, s, "wait 200\nkey Down\nkey Enter\nkey Enter\n");
  for (int32_t limit : s.allocationLimits)
    EXPECT_EQ(r["oom" + std::to_string(limit)], "3") << limit;
  EXPECT_EQ(r["code"], "4");
  EXPECT_EQ(r["typeMode"], "1");
  EXPECT_EQ(r["font"], "FONT011.GFT");
  EXPECT_EQ(r["practice"], "PRAC000.GXL");
}

TEST(UiMenuRun, ACloseEndsTheMenuCallWhereverItWaits) {
  const char* scripts[] = {
      "wait 200\n",                                   // the menu
      "wait 200\nkey Down\nkey Enter\n",              // a list
      "wait 200\nkey Enter\n",                        // the submenu
      "wait 200\nkey End\nkey Up\nkey Enter\n",       // the About box
  };
  for (const char* script : scripts) {
    TempDir dir;
    Result r = runMenu(dir, MenuSetup{}, script);
    EXPECT_EQ(r["code"], "3") << script;
    EXPECT_EQ(r["closed"], "1") << script;
    EXPECT_EQ(r["restored"], "1") << script;
  }
  // A font ticked before the close is stored all the same.
  TempDir dir;
  Result r = runMenu(dir, MenuSetup{},
                     "wait 200\nkey Enter\nkey Down x3\nkey Enter\nkey End\nkey Space\n"
                     "key Enter\n");
  EXPECT_EQ(r["code"], "3");
  EXPECT_EQ(r["font"], "");
}

// Opening and closing the submenu, a list, the About box and the help pages (F1 in the menu,
// the submenu and a list; Left and Right turn the pages, any other key goes back) leaves the
// screen as it was, in a 16-colour and a 256-colour mode.
TEST(UiMenuRun, ClosingPutsBackEveryPixel) {
  for (int16_t mode : {int16_t{7}, int16_t{40}, int16_t{5}}) {
    TempDir dir;
    MenuSetup s;
    s.mode = mode;
    Result r = runMenu(dir, s,
                       "wait 200\nsnap m0.png\nkey F1\nsnap p1.png\nkey Right\nsnap p2.png\n"
                       "key Left\nsnap p1b.png\nkey x\nsnap h1.png\n"
                       "key Enter\nsnap sub.png\nkey F1\nkey End\nsnap sub1.png\nkey Esc\n"
                       "snap m1.png\nkey Down\nsnap l0.png\nkey Enter\nsnap list.png\nkey F1\n"
                       "key Right x9\nsnap p5.png\nkey Esc\nsnap list1.png\nkey Esc\nsnap l1.png\n"
                       "key End\nkey Up\nsnap a0.png\nkey Enter\nsnap about.png\nkey x\n"
                       "snap a1.png\nkey Enter\nkey Enter\nkey Space\nkey Enter\nsnap t1.png\n"
                       "key Esc\nkey Esc\n");
    EXPECT_EQ(r["code"], "3") << mode;
    EXPECT_EQ(r["restored"], "1") << mode;
    // Put back as it was, and changed while it was up.
    const struct {
      const char *a, *b;
      bool same;
    } pairs[] = {
        {"m0.png", "m1.png", true},    {"l0.png", "l1.png", true},     {"a0.png", "a1.png", true},
        {"m0.png", "h1.png", true},    {"sub.png", "sub1.png", true},  {"list.png", "list1.png", true},
        {"p1.png", "p1b.png", true},   {"m0.png", "sub.png", false},   {"l0.png", "list.png", false},
        {"a0.png", "about.png", false}, {"m0.png", "p1.png", false},   {"p1.png", "p2.png", false},
        {"p2.png", "p5.png", false},
    };
    for (const auto& p : pairs)
      EXPECT_EQ(samePixels(dir, p.a, p.b), p.same) << mode << " " << p.a << " " << p.b;
  }
}

TEST(UiMenuRun, CloseEndsTheInputWaits) {
  EXPECT_EXIT(
      {
        kitPostClose();
        CHILD_CHECK(getKeystroke(1) == 0);
        kitPostKeystroke(0x1E61);
        CHILD_CHECK(getKeystroke(2) == 0);  // the waiting key is dropped, then the close
        inputEvent.keyPresent = 0;
        inputState.mousePresent = 1;
        waitInput(1);
        CHILD_CHECK(inputEvent.keyPresent == 0);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// The menus in the whole program (quillkey-replay over small libraries).
namespace whole_program {

using shell::Install;

// The program's start for these tests: no introduction, so the menu is up at once. The
// first key waits for it (keys typed before the menu opens are dropped).
Settings quiet() {
  Settings s = shell::defaults();
  s.showIntro = 0;
  return s;
}
constexpr const char* menuUp = "wait 500\n";

// The help band's line (light grey on blue).
std::string helpLine(const IndexedPng& p) {
  return shell::readRomLine(p, 5 * p.width / 1024, 722 * p.height / 768,
                            1020 * p.width / 1024, 767 * p.height / 768, 7);
}

bool samePixels(const IndexedPng& a, const IndexedPng& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
         a.palette == b.palette;
}

// Main menu items in world units at 640 x 480 (the menu sits in the top left corner).
constexpr int itemX = 120;
int itemY(int item) { return (25 + 26 * item) * 768 / 480; }

TEST(ShellMenu, ExitItemAndEscapeLeaveAndSave) {
  for (const char* keys : {"key Down x7\nkey Enter\n", "key Esc\n"}) {
    SCOPED_TRACE(keys);
    Install app;
    app.writeSettingsFile(quiet());
    // Nothing after the keys: a program still in the menu would end only on the close that
    // the end of the script sends, so the snapshot shows where the keys left it.
    shell::Run r = app.run(std::string(menuUp) + "snap menu.png\n" + keys + "wait 100000\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(helpLine(app.snap("menu.png")), "Set user preferences, Type Mode/Type Font");
    EXPECT_TRUE(app.exists("USER.DAT"));
    EXPECT_EQ(shell::readBytes(app.file("USER.DAT")).size(), 124u);
  }
}

TEST(ShellMenu, PreferencesChosenInTheListsReachTheSettingsFile) {
  struct Case {
    const char* what;
    uint8_t typeMode;
    const char* path;  // from the main menu to the list, then the keys in the list
    uint8_t storedTypeMode;
    const char* storedFont;
  };
  const Case cases[] = {
      {"Space ticks Normal", 1, "key Down x2\nkey Enter\nkey Space\nkey Enter\n", 0,
       "FONT011.GFT"},
      {"Down, Space ticks Drill", 0, "key Down x2\nkey Enter\nkey Down\nkey Space\nkey Enter\n",
       1, "FONT011.GFT"},
      {"Down, Enter without Space keeps Drill", 1,
       "key Down x2\nkey Enter\nkey Down\nkey Enter\n", 1, "FONT011.GFT"},
      {"Down, Enter without Space keeps Normal", 0,
       "key Down x2\nkey Enter\nkey Down\nkey Enter\n", 0, "FONT011.GFT"},
      {"Baskerville", 1, "key Down x3\nkey Enter\nkey Down x3\nkey Space\nkey Enter\n", 1,
       "FONT013.GFT"},
      {"System", 1, "key Down x3\nkey Enter\nkey End\nkey Space\nkey Enter\n", 1, ""},
      // The wheel moves through a list as Down and Up do.
      {"the wheel down three", 1, "key Down x3\nkey Enter\nwheel 3\nkey Space\nkey Enter\n", 1,
       "FONT013.GFT"},
      {"the wheel down three, up one", 1,
       "key Down x3\nkey Enter\nwheel 3\nwheel -1\nkey Space\nkey Enter\n", 1, "FONT012.GFT"},
      {"Esc in the list keeps it", 1, "key Down x3\nkey Enter\nkey End\nkey Space\nkey Esc\n",
       1, "FONT011.GFT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s = quiet();
    s.typeMode = c.typeMode;
    Install app;
    app.writeSettingsFile(s);
    // Enter opens the Option submenu; after the list, Esc closes the submenu and Esc leaves.
    shell::Run r =
        app.run(std::string(menuUp) + "key Enter\n" + c.path + "key Esc\nkey Esc\nwait 100000\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Settings stored = app.readSettingsFile();
    EXPECT_EQ(stored.typeMode, c.storedTypeMode);
    EXPECT_STREQ(stored.typingFont, c.storedFont);
    EXPECT_EQ(stored.showIntro, 0);
  }
}

TEST(ShellMenu, WithTwoVolumesTheVolumeDialogComesFirst) {
  Install app;
  app.writeSettingsFile(quiet());
  fixtures::writeFile(app.file("VOLUME.DAT"), shell::catalogue({" First Volume", " Second Volume"}));
  app.addPracticeLibrary(1, {"Comet Tails"});
  shell::Run r = app.run(std::string(menuUp) + "snap volume.png\nkey Down\nkey Space\nkey Enter\n" +
                         "snap menu.png\nkey Esc\nwait 100000\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(helpLine(app.snap("volume.png")), "SPACEBAR or click to select, ENTER when done");
  EXPECT_EQ(helpLine(app.snap("menu.png")), "Set user preferences, Type Mode/Type Font");
  const Settings stored = app.readSettingsFile();
  EXPECT_STREQ(stored.practiceLibrary, "PRAC001.GXL");
  EXPECT_STREQ(stored.photoLibrary, "PHOTO001");
}

TEST(ShellMenu, AVolumeBeyondTheCatalogueGoesBackToTheFirst) {
  Settings s = quiet();
  std::strcpy(s.practiceLibrary, "PRAC007.GXL");
  std::strcpy(s.photoLibrary, "PHOTO007");
  Install app;
  app.writeSettingsFile(s);
  shell::Run r = app.run(std::string(menuUp) + "key Esc\nwait 100000\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Settings stored = app.readSettingsFile();
  EXPECT_STREQ(stored.practiceLibrary, "PRAC000.GXL");
  EXPECT_STREQ(stored.photoLibrary, "PHOTO000");
}

TEST(ShellMenu, ClicksHighlightThenChooseAndRightClicksDoNothing) {
  Install app;
  app.writeSettingsFile(quiet());
  const std::string test = std::to_string(itemX) + " " + std::to_string(itemY(3));
  const std::string lesson = std::to_string(itemX) + " " + std::to_string(itemY(1));
  // The practice library holds no texts, so the Test that the second click starts fails:
  // the error box shows, and the run ends as after any failure.
  shell::Run r = app.run(std::string(menuUp) + "snap start.png\nclick " + lesson + " right\n" +
                         "snap right.png\nclick " + test + "\nsnap once.png\nclick " + test +
                         "\nsnap error.png\nkey Enter\nwait 100000\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(samePixels(app.snap("start.png"), app.snap("right.png")));
  EXPECT_EQ(helpLine(app.snap("once.png")), "Test your typing skill");
  const std::string box = shell::errorBoxText(app.snap("error.png"));
  EXPECT_TRUE(std::regex_match(box, std::regex("Error -[0-9]+ \\[tp30:[0-9]+\\]"))) << box;
  // A failure after start-up keeps the learner's statistics but not the preferences.
  EXPECT_TRUE(app.exists("USER.DAT"));
  uint8_t unchanged[sizeof(Settings)];
  encodeSettings(quiet(), unchanged);
  EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")),
            shell::Bytes(unchanged, unchanged + sizeof unchanged));
}

// The About box reads no clicks: those made while it is up are dropped with it, so none of
// them moves the highlight or leaves once the menu is back.
TEST(ShellMenu, ClicksOnTheAboutBoxDoNotActOnTheMenuAfterIt) {
  Install app;
  app.writeSettingsFile(quiet());
  const std::string lesson = std::to_string(itemX) + " " + std::to_string(itemY(1));
  const std::string exit = std::to_string(itemX) + " " + std::to_string(itemY(7));
  shell::Run r = app.run(std::string(menuUp) + "key Down x6\nsnap lit.png\nkey Enter\nclick " +
                         lesson + "\nclick " + exit + "\nclick " + exit + "\nclick " + exit +
                         "\nkey Enter\nsnap after.png\nwait 100000\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(samePixels(app.snap("lit.png"), app.snap("after.png")));
}

TEST(ShellMenu, AnUnreadableTitleIndexIsReportedAndEndsTheRun) {
  Install app;
  app.writeSettingsFile(quiet());
  fixtures::writeFile(app.bin + "/PRAC000.GXL",
                      fixtures::makeLibrary({{"prac001.txt", fixtures::bytesOf("no index")}}));
  shell::Run r = app.run("snap error.png\nkey Enter\nwait 100000\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string box = shell::errorBoxText(app.snap("error.png"));
  EXPECT_TRUE(std::regex_match(box, std::regex("Error -[0-9]+ \\[tp20:[0-9]+\\]"))) << box;
  EXPECT_TRUE(app.exists("USER.DAT"));
  uint8_t unchanged[sizeof(Settings)];
  encodeSettings(quiet(), unchanged);
  EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")),
            shell::Bytes(unchanged, unchanged + sizeof unchanged));
  // It ends as a leave that failed: both files are saved, the box is the only report.
  std::filesystem::remove(app.file("KEYRIX.DAT"));
  std::filesystem::remove(app.file("USER.DAT"));
  r = app.run("snap error.png\nkey Enter\nwait 100000\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(app.exists("USER.DAT"));
  EXPECT_TRUE(app.exists("KEYRIX.DAT"));
}

TEST(ShellMenu, ClosedDialogsLeaveTheScreenAsItWas) {
  struct Case {
    const char* what;
    const char* to;     // where the dialog is opened from
    const char* open;   // the keys or clicks that open it
    const char* close;  // and those that close it
  };
  const Case cases[] = {
      {"the Option submenu, closed by Esc", "", "key Enter\n", "key Esc\n"},
      {"the Option submenu, closed by a click outside", "", "key Enter\n", "click 700 420\n"},
      {"the lesson list", "key Down\n", "key Enter\n", "key Esc\n"},
      {"the practice list, scrolled", "key Down x2\n", "key Enter\n", "key End\nkey Esc\n"},
      {"a preference list", "key Enter\n", "key Enter\n", "key Esc\n"},
      {"the About box", "key Down x6\n", "key Enter\n", "key Enter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install app;
    app.writeSettingsFile(quiet());
    app.addPracticeLibrary(0, {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight",
                               "Nine", "Ten", "Eleven", "Twelve"});
    shell::Run r = app.run(std::string(menuUp) + c.to + "snap before.png\n" + c.open +
                           "snap open.png\n" + c.close + "snap after.png\nwait 100000\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const IndexedPng before = app.snap("before.png"), open = app.snap("open.png"),
                     after = app.snap("after.png");
    EXPECT_FALSE(samePixels(before, open)) << "nothing opened";
    EXPECT_TRUE(samePixels(before, after));
  }
}

TEST(ShellMenu, ClosingTheWindowAnywhereSavesAndReservedSurvives) {
  struct Case {
    const char* what;
    const char* script;
  };
  const Case cases[] = {
      {"the main menu", ""},
      {"a list", "key Down\nkey Enter\n"},
      {"the Option submenu's list", "key Enter\nkey Down x2\nkey Enter\nkey Space\n"},
      {"the About box", "key Down x6\nkey Enter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s = quiet();
    std::memcpy(s.reserved, "kept 4 ever\0", 12);
    Install app;
    app.writeSettingsFile(s);
    shell::Run r = app.run(std::string(menuUp) + c.script + "snap open.png\nclose\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(app.exists("USER.DAT"));
    EXPECT_STREQ(app.readSettingsFile().reserved, "kept 4 ever");
    // And once more, leaving by Exit: the field is carried through again.
    r = app.run(std::string(menuUp) + "key Esc\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_STREQ(app.readSettingsFile().reserved, "kept 4 ever");
  }
}

// The window program on SDL's dummy video driver: a termination signal while the menu waits
// is the same as choosing Exit.
TEST(ShellMenu, TerminationSignalInTheMenuSaves) {
  Install app;
  app.writeSettingsFile(quiet());
  const std::string program = app.bin + "/quillkey";
  std::filesystem::copy_file(QK_PROGRAM_PATH, program);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(app.work.c_str()) != 0) _exit(90);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(91);
  }
  // Long enough for the start-up to reach the menu; the signal handlers are in place from
  // the device's start, before anything is drawn.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 300 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the program did not end after SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of leaving";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(app.exists("USER.DAT"));
  EXPECT_EQ(app.readSettingsFile().showIntro, 0);
}

}  // namespace whole_program
