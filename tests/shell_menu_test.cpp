// The menus as a learner uses them, end to end: leaving, the preferences that reach the
// settings file, the volume dialog, clicks, screens put back exactly, and closing the program
// from any of them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "shell_replay.h"

namespace {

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

}  // namespace
