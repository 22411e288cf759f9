// SPDX-License-Identifier: GPL-3.0-or-later
// The replay device end to end: scripts drive the kit tour and the snapshots are read back, and the
// device's timing rules are checked in a child process (the scripted device is global state);
// then quillkey-replay itself on hostile scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/device/device.h"
#include "kit/device/png_writer.h"
#include "kit/device/replay_script.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "support/child.h"
#include "support/fixtures.h"

namespace {

using fixtures::TempDir;

using ReplayRun = support::ChildRun;

// Runs the kit tour on the replay device on `script` inside dir, as a user would from that
// folder.
ReplayRun replay(const TempDir& dir, const std::string& script, const std::string& extra = "") {
  {
    std::ofstream(dir.file("script.txt"), std::ios::binary) << script;
  }
  return support::runCommand("'" QK_TOUR_REPLAY_PATH "' script.txt " + extra, dir.path);
}

IndexedPng snapshot(const TempDir& dir, const std::string& name) {
  IndexedPng png;
  std::string error;
  EXPECT_EQ(readIndexedPng(dir.file(name), &png, &error), 0) << error;
  return png;
}

// A framebuffer pixel at a world position (1024 x 768) of the snapshot.
uint8_t atWorld(const IndexedPng& p, int wx, int wy) {
  return p.at(wx * p.width / 1024, wy * p.height / 768);
}

int countInWorldRect(const IndexedPng& p, uint8_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0 * p.height / 768; y < y1 * p.height / 768; ++y)
    for (int x = x0 * p.width / 1024; x < x1 * p.width / 1024; ++x) n += p.at(x, y) == colour;
  return n;
}

TEST(Replay, DemoScreenTypingAndModeChange) {
  TempDir dir;
  ReplayRun r = replay(dir,
                 "wait 300\n"
                 "snap start.png\n"
                 "type Hello, world!\n"
                 "snap typed.png\n"
                 "key Tab\n"
                 "snap tab.png\n"
                 "key Esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  IndexedPng start = snapshot(dir, "start.png"), typed = snapshot(dir, "typed.png"),
             tab = snapshot(dir, "tab.png");
  ASSERT_EQ(start.width, 640);
  ASSERT_EQ(start.height, 480);
  ASSERT_EQ(start.palette.size(), 768u);
  // The blue screen, a light grey panel, the black shapes panel; the palette is the mode's.
  EXPECT_EQ(atWorld(start, 8, 300), 1);
  EXPECT_EQ(atWorld(start, 100, 40), 7);
  EXPECT_EQ(atWorld(start, 560, 460), 0);
  for (int i = 0; i < 16 * 3; ++i) EXPECT_EQ(start.palette[i], kitStandardPalette[i]) << i;

  // Typing changed the echo line (yellow text on black) and nothing above it.
  int before = countInWorldRect(start, 14, 44, 604, 980, 656);
  int after = countInWorldRect(typed, 14, 44, 604, 980, 656);
  EXPECT_GT(after, before + 100);
  ASSERT_EQ(typed.width, 640);
  for (int y = 0; y < 590 * 480 / 768; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(typed.at(x, y), start.at(x, y)) << x << "," << y;

  // Tab: the next display type is 640x480 in 16 colours, drawn again with the typed text.
  ASSERT_EQ(tab.width, 640);
  ASSERT_EQ(tab.height, 480);
  uint8_t highest = 0;
  for (uint8_t v : tab.pixels) highest = v > highest ? v : highest;
  EXPECT_LT(highest, 16);
  EXPECT_EQ(countInWorldRect(tab, 14, 44, 604, 980, 656), after);
}

TEST(Replay, ClicksReachTheProgramInPixelsOfTheMode) {
  TempDir dir;
  ReplayRun r = replay(dir, "key Tab\nkey Tab\nclick 512 384\nsnap a.png\nclick 1024 768\nsnap b.png\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Type 5 is 640x350: the demo writes the click position into its status line, so the two
  // snapshots differ there and only there.
  IndexedPng a = snapshot(dir, "a.png"), b = snapshot(dir, "b.png");
  ASSERT_EQ(a.height, 350);
  int differing = 0, outside = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y)) {
        ++differing;
        outside += y < 672 * 350 / 768;
      }
  EXPECT_GT(differing, 0);
  EXPECT_EQ(outside, 0);
}

TEST(Replay, ScriptProblemsEndWithStatusTwo) {
  TempDir dir;
  ReplayRun bad = replay(dir, "wait 10\nwiggle 3\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("script.txt:2: unknown command \"wiggle\""), std::string::npos)
      << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;

  EXPECT_EQ(support::runCommand("'" QK_TOUR_REPLAY_PATH "' missing.txt", dir.path).status, 2);

  ReplayRun option = replay(dir, "close\n", "--fast");
  EXPECT_EQ(option.status, 2);
  EXPECT_NE(option.err.find("unknown option --fast"), std::string::npos) << option.err;
}

TEST(Replay, FinishedScriptClosesTheWindow) {
  TempDir dir;
  ReplayRun r = replay(dir, "type abc\n");  // no Esc: the demo ends on the close request
  EXPECT_EQ(r.status, 0) << r.err;
  ReplayRun realtime = replay(dir, "wait 20\nclose\n", "--realtime");
  EXPECT_EQ(realtime.status, 0) << realtime.err;
}

// In a child process: the scripted device as the program sees it. The child exits 0 when every
// check held and prints the first one that did not.
void startScript(const TempDir& dir, const std::string& script) {
  std::string path = dir.file("child.txt");
  std::ofstream(path, std::ios::binary) << script;
  CHILD_CHECK(chdir(dir.path.c_str()) == 0);
  std::string arg0 = "quillkey-replay";
  char* argv[] = {arg0.data(), path.data(), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);
  CHILD_CHECK(setDisplayType(37) == 0 && setGraphicsMode(1) == 0);
}

void childEventsArriveAtTheirVirtualTimes(const TempDir& dir) {
  startScript(dir,
              "wait 500\nkey a\ngap 0\nclick 512 384\nwait 1000\ngap 150\nkey Esc\nwait 400\n");
  initTimer(1);
  CHILD_CHECK(readKey() == 0x1E61);
  CHILD_CHECK(readTimer() == 500);
  while (getMouseButtons() == 0) {}
  uint32_t down = readTimer();
  CHILD_CHECK(down == 650);  // after the key's gap of 150
  while (getMouseButtons() != 0) {}
  CHILD_CHECK(readTimer() - down == 50);
  int16_t count = 0, x = 0, y = 0;
  getButtonPresses(1, &count, &x, &y);
  CHILD_CHECK(count == 1 && x == 320 && y == 240);
  CHILD_CHECK(readKey() == 0x011B);
  CHILD_CHECK(readTimer() == 1700);
  // The end of the script closes the window once the last key's gap and the wait are over.
  while (!isCloseRequested()) isKeyWaiting();
  CHILD_CHECK(readTimer() == 1700 + 150 + 400);
  std::exit(0);
}

TEST(ReplayDevice, EventsArriveAtTheirVirtualTimes) {
  TempDir dir;
  EXPECT_EXIT(childEventsArriveAtTheirVirtualTimes(dir), testing::ExitedWithCode(0), "");
}

// A wait without limit jumps to the script's next event; a close from the script ends a
// delay at its own moment, and the end of the script ends a program at rest.
void childWaitsWithoutLimitFollowTheScript(const TempDir& dir) {
  startScript(dir, "wait 700\nkey a\nwait 300\nclose\nwait 100\n");
  initTimer(1);
  kitPoll(kitWaitForever);
  CHILD_CHECK(readTimer() == 700 && kitPendingKeys() == 1);
  CHILD_CHECK(readKey() == 0x1E61);
  CHILD_CHECK(delayMs(5000) == 1);
  CHILD_CHECK(isCloseRequested() && readTimer() == 700 + replayDefaultGapMs + 300);
  CHILD_CHECK(readKey() == 0);
  std::exit(0);
}

TEST(ReplayDevice, WaitsWithoutLimitFollowTheScript) {
  TempDir dir;
  EXPECT_EXIT(childWaitsWithoutLimitFollowTheScript(dir), testing::ExitedWithCode(0), "");
}

void childTheScriptsEndClosesAProgramAtRest(const TempDir& dir) {
  startScript(dir, "wait 2500\n");
  initTimer(1);
  int polls = 0;
  while (!isCloseRequested()) {
    kitPoll(kitIdleWaitMs());
    ++polls;
  }
  CHILD_CHECK(readTimer() == 2500);
  CHILD_CHECK(polls < 40);  // at rest after a few polls, then one wait to the end
  std::exit(0);
}

TEST(ReplayDevice, TheScriptsEndClosesAProgramAtRest) {
  TempDir dir;
  EXPECT_EXIT(childTheScriptsEndClosesAProgramAtRest(dir), testing::ExitedWithCode(0), "");
}

void childSnapWaitsUntilTheKeysAreReadAndDrawn(const TempDir& dir) {
  startScript(dir, "key a\nsnap k.png\nkey b\n");
  waitMs(3000);  // busy elsewhere: the key waits, and so does the snapshot
  CHILD_CHECK(!std::filesystem::exists("k.png"));
  CHILD_CHECK(readKey() == 0x1E61);
  rasterPixel(3, 4, 12, kitReplace);  // what the program does with the key
  while (!isKeyWaiting()) {}
  IndexedPng png;
  CHILD_CHECK(readIndexedPng("k.png", &png, nullptr) == 0);
  CHILD_CHECK(png.at(3, 4) == 12 && png.at(4, 4) == 0);
  CHILD_CHECK(readKey() == 0x3062);
  std::exit(0);
}

TEST(ReplayDevice, SnapWaitsUntilTheKeysAreReadAndDrawn) {
  TempDir dir;
  EXPECT_EXIT(childSnapWaitsUntilTheKeysAreReadAndDrawn(dir), testing::ExitedWithCode(0),
              "");
}

void childUnreadKeysDelayASnapOnlySoLong(const TempDir& dir) {
  startScript(dir, "key a\nsnap late.png\n");
  initTimer(1);
  while (!std::filesystem::exists("late.png")) getMouseButtons();
  CHILD_CHECK(readTimer() >= 10000 && readTimer() < 11000);
  std::exit(0);
}

TEST(ReplayDevice, UnreadKeysDelayASnapOnlySoLong) {
  TempDir dir;
  EXPECT_EXIT(childUnreadKeysDelayASnapOnlySoLong(dir), testing::ExitedWithCode(0),
              "still unread");
}

void childKeysTypedFasterThanReadAreNotLost(const TempDir& dir) {
  const std::string text = "the quick brown fox jumps over the lazy dog 0123456789";
  startScript(dir, "gap 0\ntype " + text + "\n");
  waitMs(500);  // everything is due long before the program reads any of it
  std::string got;
  while (got.size() < text.size()) got += static_cast<char>(readKey() & 0xFF);
  CHILD_CHECK(got == text);
  std::exit(0);
}

TEST(ReplayDevice, KeysTypedFasterThanReadAreNotLost) {
  TempDir dir;
  EXPECT_EXIT(childKeysTypedFasterThanReadAreNotLost(dir), testing::ExitedWithCode(0), "");
}

void childAProgramThatIgnoresTheCloseIsStopped(const TempDir& dir) {
  startScript(dir, "wait 10\n");
  for (;;) isKeyWaiting();
}

TEST(ReplayDevice, AProgramThatIgnoresTheCloseIsStopped) {
  TempDir dir;
  EXPECT_EXIT(childAProgramThatIgnoresTheCloseIsStopped(dir), testing::ExitedWithCode(3),
              "did not end within 60 s of the close request");
}

}  // namespace

// quillkey-replay on hostile scripts: a script it cannot read, and repeats that the device
// carries out press by press from one step.
namespace hostile_scripts {

using fixtures::TempDir;

using ToolRun = support::ChildRun;

ToolRun replayOn(const TempDir& dir, const std::string& scriptArg) {
  return support::runCommand("'" QK_REPLAY_PATH "' '" + scriptArg + "'", dir.path);
}

// A script that cannot be read is not an empty script: the run ends with status 2 and the
// system's reason, before any screen is drawn.
TEST(ToolsReplay, AnUnreadableScriptEndsWithStatusTwo) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
  const struct {
    const char* arg;
    const char* message;
  } cases[] = {
      {"folder", "quillkey-replay: cannot read the script folder: Is a directory\n"},
      {"missing.txt", "quillkey-replay: cannot read the script missing.txt: No such file or "
                      "directory\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = replayOn(dir, c.arg);
    EXPECT_EQ(r.status, 2) << c.arg;
    EXPECT_EQ(r.err, c.message);
  }
}

void childRepeatsArePressedOneGapApart(const TempDir& dir) {
  std::string path = dir.file("child.txt");
  std::ofstream(path, std::ios::binary) << "gap 40\nkey a x3\nkey Down x2\ngap 0\nkey b\n";
  std::string arg0 = "quillkey-replay";
  char* argv[] = {arg0.data(), path.data(), nullptr};
  CHILD_CHECK(deviceInit(2, argv) == 0);
  CHILD_CHECK(setDisplayType(37) == 0 && setGraphicsMode(1) == 0);
  initTimer(1);
  const struct {
    uint16_t key;
    uint32_t at;
  } expected[] = {{0x1E61, 0}, {0x1E61, 40}, {0x1E61, 80}, {0x5000, 120}, {0x5000, 160},
                  {0x3062, 200}};
  for (const auto& e : expected) {
    CHILD_CHECK(readKey() == e.key);
    CHILD_CHECK(readTimer() == e.at);
  }
  // Then the script is over: the window closes, with no key left.
  while (!isCloseRequested()) isKeyWaiting();
  CHILD_CHECK(readTimer() == 200);
  CHILD_CHECK(!isKeyWaiting());
  std::exit(0);
}

TEST(ToolsReplay, RepeatsArePressedOneGapApart) {
  TempDir dir;
  EXPECT_EXIT(childRepeatsArePressedOneGapApart(dir), testing::ExitedWithCode(0), "");
}

}  // namespace hostile_scripts
