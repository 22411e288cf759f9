// SPDX-License-Identifier: GPL-3.0-or-later
// Every counted exercise is saved the moment its typing ends: a run killed afterwards (a crash,
// a power cut, a closed browser tab) leaves the learner's files as a run that left by Exit
// there would have saved them.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "support/robust_replay.h"

namespace {

using fixtures::Bytes;

// Two lessons typed, each to its results page (the second one's snapshot is `lastSnap`), then
// `ending`.
std::string twoLessonsThen(const std::string& lastSnap, const std::string& ending) {
  const std::string lesson = "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ntype fj jf\nkey Enter\n";
  return lesson + "wait 300\nkey Enter\nwait 300\nkey y\nwait 300\ntype fj jf\nkey Enter\nwait 300\nsnap " +
         lastSnap + "\n" + ending;
}

void prepare(const robust::Course& app) {
  Settings s = shell::defaults();
  s.showIntro = 0;
  app.writeSettingsFile(s);
  fixtures::writeFile(app.file("VOLUME.DAT"), shell::catalogue({" One Volume"}));
}

// The program in real time on `script`, killed with SIGKILL once `marker` exists (10 s at most).
// True when it was still running then.
bool killedAt(const robust::Course& app, const std::string& script, const std::string& marker) {
  fixtures::writeFile(app.dir.file("script.txt"), fixtures::bytesOf(script));
  const pid_t child = robust::startRealtime(app, "/dev/null");
  for (int i = 0; i < 10000 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool running = waitpid(child, nullptr, WNOHANG) == 0;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return running;
}

}  // namespace

// Killed on the second lesson's results page: "USER.DAT" and the settings are those of a run
// that left there by Exit, byte for byte, and the journal holds both lessons.
TEST(RobustSaves, AKilledRunKeepsEveryFinishedExercise) {
  robust::Course exited, killed;
  prepare(exited);
  prepare(killed);
  const shell::Run r =
      exited.run(twoLessonsThen("results2.png", "key Enter\nwait 300\nkey n\nwait 500\nkey Esc\nkey Enter\n"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string marker = killed.dir.file("results2.png");
  ASSERT_TRUE(killedAt(killed, twoLessonsThen(marker, "wait 20000\n"), marker));
  EXPECT_EQ(killed.userFile().totalKeys, 10u);
  EXPECT_EQ(shell::readBytes(killed.file("USER.DAT")), shell::readBytes(exited.file("USER.DAT")));
  EXPECT_EQ(shell::readBytes(killed.file("KEYRIX.DAT")), shell::readBytes(exited.file("KEYRIX.DAT")));
  Journal j;
  ASSERT_EQ(openJournal(j, killed.file("JOURNAL.DB"), true), 0);
  std::vector<JournalExercise> rows;
  int total = 0;
  EXPECT_EQ(journalRecent(j, 0, 1, rows, &total), 0);
  EXPECT_EQ(total, 2);
  closeJournal(j);
}
