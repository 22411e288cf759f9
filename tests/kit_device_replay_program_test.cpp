// SPDX-License-Identifier: GPL-3.0-or-later
// The replay tool on the program itself: a snapshot changes nothing the program sees, the
// first one with the introduction on shows the first screen that waits for the learner, and a
// script that fails after the start ends the program as a close does.
#include <sys/stat.h>

#include <regex>

#include "support/robust_replay.h"

namespace {

using robust::Course;

Settings withIntro(bool intro) {
  Settings s = shell::defaults();
  s.showIntro = intro ? 1 : 0;
  return s;
}

// Lesson 1 ("fj jf") typed at 300 ms a key, SNAP where a snapshot goes, then the results
// page and the retry question left; the end of the script closes the program.
std::string lessonWith(const std::string& snap) {
  return "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ngap 300\ntype fj\n" + snap +
         "type  jf\nkey Enter\nwait 3000\nkey Esc\nwait 500\nkey n\nwait 500\n";
}

// The help band's line (light grey on blue).
std::string helpLine(const IndexedPng& p) {
  return shell::readRomLine(p, 5 * p.width / 1024, 722 * p.height / 768, 1020 * p.width / 1024,
                            767 * p.height / 768, 7);
}

}  // namespace

// The virtual clock moves only through the script and the program's own waits: the same
// lesson with and without a snapshot mid-line records the same time.
TEST(ReplayProgram, ASnapshotDoesNotMoveTheProgramsClock) {
  UserRecord recorded[2];
  for (int snapped = 0; snapped < 2; ++snapped) {
    Course app;
    app.writeSettingsFile(withIntro(false));
    shell::Run r = app.run(lessonWith(snapped ? "snap mid.png\n" : ""));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    recorded[snapped] = app.userFile();
    EXPECT_GT(recorded[snapped].totalKeys, 0u);
  }
  EXPECT_EQ(recorded[1].totalSeconds, recorded[0].totalSeconds);
  EXPECT_LT(recorded[1].totalSeconds, 60u);
  EXPECT_EQ(recorded[1].totalKeys, recorded[0].totalKeys);
  EXPECT_EQ(recorded[1].aimWpm, recorded[0].aimWpm);
}

// With the introduction on, the first snapshot is the first screen that asks for a key: the
// volume dialog when there are two volumes.
TEST(ReplayProgram, WithTheIntroductionTheFirstSnapshotWaitsForTheLearner) {
  Course app;
  app.writeSettingsFile(withIntro(true));
  app.secondVolume();
  shell::Run r = app.run("snap first.png\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(helpLine(app.snap("first.png")), "SPACEBAR or click to select, ENTER when done");
}

// A snapshot that cannot be written once the program runs: the program ends as on a close
// (the learner's files saved, the lock given back), then the tool says why and gives 2.
TEST(ReplayProgram, AScriptErrorAfterTheStartEndsAsACloseThenGivesTwo) {
  Course app;
  app.writeSettingsFile(withIntro(false));
  shell::Run r = app.run("wait 500\nsnap no/such/folder/x.png\nkey Esc\n");
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(":2: snap failed: "))) << r.err;
  EXPECT_TRUE(app.exists("USER.DAT"));
  EXPECT_FALSE(app.exists("QUILLKEY.LCK"));
  EXPECT_EQ(app.leftovers(), std::vector<std::string>{});
}

// A snapshot into a FIFO that nobody reads waits for a reader, but not past a close request:
// SIGTERM gives the snapshot up, and the program then ends as on a close.
TEST(ReplayProgram, ASnapshotIntoAFifoNobodyReadsEndsOnAClose) {
  Course app;
  app.writeSettingsFile(withIntro(false));
  const std::string fifo = app.dir.file("fifo.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const robust::Guarded g = robust::runGuarded(app, "wait 500\nsnap " + fifo + "\n", 1500);
  ASSERT_TRUE(g.ended) << "still waiting for a reader after 10 s";
  EXPECT_EQ(g.status, 2);
  EXPECT_TRUE(app.exists("USER.DAT"));
  EXPECT_FALSE(app.exists("QUILLKEY.LCK"));
}
