// SPDX-License-Identifier: GPL-3.0-or-later
// The program from start to leave, end to end: what a first start writes, what a start-up
// failure leaves alone, which video mode a stored preference gives, the introduction and the
// main screen, and saves that fail at exit.
#include <algorithm>
#include <regex>

#include "data/user_record.h"
#include "support/shell_replay.h"

namespace {

using shell::atWorld;
using shell::Bytes;
using shell::Install;

TEST(ShellStart, FirstStartWithoutFilesWritesTheDefaults) {
  Install app;
  // The introduction plays (on by default), then Esc leaves the menu.
  shell::Run r = app.run("wait 10000\nkey Esc\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  // The settings file holds the defaults, encoded as the writer encodes them.
  Bytes settingsFile = shell::readBytes(app.file("KEYRIX.DAT"));
  ASSERT_EQ(settingsFile.size(), 55u);
  uint8_t expected[55];
  encodeSettings(shell::defaults(), expected);
  EXPECT_TRUE(std::equal(settingsFile.begin(), settingsFile.end(), expected));

  Bytes user = shell::readBytes(app.file("USER.DAT"));
  ASSERT_EQ(user.size(), 124u);
  EXPECT_EQ(std::string(user.begin(), user.begin() + 4), std::string("USR\0", 4));
  EXPECT_EQ(user[4] | user[5] << 8, 15);
  EXPECT_TRUE(std::all_of(user.begin() + 6, user.end(), [](uint8_t b) { return b == 0; }));

  Bytes catalogue = shell::readBytes(app.file("VOLUME.DAT"));
  ASSERT_EQ(catalogue.size(), 83u);
  EXPECT_STREQ(reinterpret_cast<const char*>(catalogue.data()),
               " Interesting Places of Singapore");
}

TEST(ShellStart, ClosingDuringTheIntroductionLeavesAsExitDoes) {
  // During the announcement's pause, and during the picture's.
  for (const char* script : {"wait 1000\nclose\n", "wait 4000\nclose\n"}) {
    SCOPED_TRACE(script);
    Install app;
    shell::Run r = app.run(script);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(app.workFiles(), (std::vector<std::string>{"KEYRIX.DAT", "USER.DAT", "VOLUME.DAT"}));
  }
}

// The main screen in a 16- and a 256-colour mode: blue, the wall of tiles from (15, 15) with
// gaps of 15, the title keyed on blue in the lower right corner, the help band.
void expectMainScreen(const IndexedPng& m) {
  SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
  EXPECT_EQ(atWorld(m, 5, 5), 1);
  // The first tile clear of the menu in the first row: its frame and its inside.
  const int tileY = 15 * m.height / 768;
  int tileX = 300 * m.width / 1024;
  while (tileX < m.width && !(m.at(tileX - 1, tileY + 10) == 1 && m.at(tileX, tileY + 10) == 3))
    ++tileX;
  EXPECT_EQ(m.at(tileX - 1, tileY + 10), 1);
  EXPECT_EQ(m.at(tileX + 10, tileY + 1), 3);
  EXPECT_EQ(m.at(tileX + 10, tileY + 10), 2);
  // Title: 100 x 40 pixels whose lower right corner is at (1014, 708); its blue frame is
  // keyed out, its yellow inside is drawn.
  const int right = 1014 * m.width / 1024, bottom = 708 * m.height / 768;
  EXPECT_EQ(m.at(right - 10, bottom - 10), 14);
  EXPECT_EQ(m.at(right - 97, bottom - 37), 14);
  // Help band: a light blue top edge at 718 (give or take the rounding), blue inside.
  EXPECT_EQ(atWorld(m, 512, 740), 1);
  const int edge = 718 * m.height / 768;
  int lightRows = 0;
  for (int y = edge - 2; y <= edge + 2; ++y) lightRows += m.at(m.width / 2, y) == 9;
  EXPECT_EQ(lightRows, 1);
  for (int i = 0; i < 16 * 3; ++i) ASSERT_EQ(m.palette[i], kitStandardPalette[i]) << i;
}

TEST(ShellStart, StoredVideoModeOrTheFirstSupportedOne) {
  struct Case {
    uint8_t stored;
    int width, height, colours;
  };
  const Case cases[] = {
      {99, 1024, 768, 256},   // not a mode of the list: the first supported one
      {0xFF, 1024, 768, 256}, // the list's end mark is no mode either
      {7, 640, 480, 16},
      {5, 640, 350, 16},
      {39, 800, 600, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    Install app;
    Settings s = shell::defaults();
    s.videoMode = c.stored;
    s.showIntro = 0;
    app.writeSettingsFile(s);
    shell::Run r = app.run("snap main.png\nkey Esc\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    IndexedPng m = app.snap("main.png");
    EXPECT_EQ(m.width, c.width);
    EXPECT_EQ(m.height, c.height);
    EXPECT_LT(*std::max_element(m.pixels.begin(), m.pixels.end()), c.colours);
    expectMainScreen(m);
    // The preference stays as it was until the learner picks another mode.
    EXPECT_EQ(app.readSettingsFile().videoMode, c.stored);
  }
}

TEST(ShellStart, ShortSettingsFileEndsTheStartWritingNothing) {
  Install app;
  const Bytes shortFile(20, 7);
  fixtures::writeFile(app.file("KEYRIX.DAT"), shortFile);
  shell::Run r = app.run("key Esc\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("Error -6001 \\[tp20:[0-9]+\\]\n"))) << r.out;
  EXPECT_EQ(app.workFiles(), std::vector<std::string>{"KEYRIX.DAT"});
  EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")), shortFile);
}

TEST(ShellStart, SavesThatFailAtExitAreReportedAndLeaveTheOldFiles) {
  if (std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mount namespace here";
  Install app;
  Settings s = shell::defaults();
  s.showIntro = 0;
  std::memcpy(s.reserved, "kept as is  ", 12);
  app.writeSettingsFile(s);
  Bytes user(124, 0);
  std::memcpy(user.data(), "USR", 4);
  user[4] = 40;
  user[116] = 200;
  fixtures::writeFile(app.file("USER.DAT"), user);
  fixtures::writeFile(app.file("VOLUME.DAT"), shell::catalogue({" One Volume"}));
  const Bytes settingsBefore = shell::readBytes(app.file("KEYRIX.DAT"));
  const Bytes catalogueBefore = shell::readBytes(app.file("VOLUME.DAT"));

  // A tiny file system over the working directory, filled up after the old files are in.
  const std::string old = app.dir.file("old"), after = app.dir.file("after");
  std::filesystem::rename(app.work, old);
  std::filesystem::create_directories(app.work);
  std::filesystem::create_directories(after);
  const std::string wrapper = app.dir.file("namespace.sh");
  fixtures::writeFile(wrapper,
                      fixtures::bytesOf("mount -t tmpfs -o size=64k tmpfs '" + app.work +
                                        "' || exit 9\ncp '" + old + "'/* '" + app.work +
                                        "'/\ndd if=/dev/zero of='" + app.work +
                                        "/fill' bs=4k 2>/dev/null\nsh '" + app.commandFile() +
                                        "'\necho $? > '" + after + "/status'\nls -A '" +
                                        app.work + "' > '" + after + "/files'\ncp '" + app.work +
                                        "'/*.DAT '" + after + "'/\n"));
  shell::Run r = app.run("wait 500\nkey Esc\nsnap first.png\nkey Enter\nsnap second.png\nkey Enter\n",
                         "unshare -m sh '" + wrapper + "'");
  ASSERT_EQ(r.status, 0) << "the namespace could not be set up";
  EXPECT_EQ(shell::readText(after + "/status"), "1\n") << r.out << r.err;
  EXPECT_EQ(shell::readText(after + "/files"), "KEYRIX.DAT\nUSER.DAT\nVOLUME.DAT\nfill\n");
  EXPECT_EQ(shell::readBytes(after + "/KEYRIX.DAT"), settingsBefore);
  EXPECT_EQ(shell::readBytes(after + "/USER.DAT"), user);
  EXPECT_EQ(shell::readBytes(after + "/VOLUME.DAT"), catalogueBefore);

  EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("first.png")),
                               std::regex("Error -6002 \\[tp20:[0-9]+\\]")))
      << shell::errorBoxText(app.snap("first.png"));
  EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("second.png")),
                               std::regex("Error -6003 \\[tp20:[0-9]+\\]")))
      << shell::errorBoxText(app.snap("second.png"));
}

}  // namespace
