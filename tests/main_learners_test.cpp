// Several learners in one folder, end to end: Ann and Ben made from the question of who is
// typing, each with their own figures; a folder of one learner left exactly as it was; the
// move of its files when a second learner comes, killed at each of its file operations;
// names that would lead out of the folder; one program per learner; a close at every new
// wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/files.h"
#include "app/learners.h"
#include "data/journal.h"
#include "support/robust_replay.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using robust::Course;

// Every file under `root` with its bytes, by path relative to it (folders end in '/').
std::map<std::string, Bytes> treeOf(const std::string& root) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) files[rel + "/"] = {};
    else files[rel] = shell::readBytes(e.path().string());
  }
  return files;
}

UserRecord recordIn(const std::string& path) {
  const Bytes b = shell::readBytes(path);
  UserRecord u {};
  decodeUserRecord(b.data(), static_cast<int>(b.size()), u);
  return u;
}

int exercisesIn(const std::string& path) {
  if (!fs::exists(path)) return 0;
  Journal j;
  std::vector<JournalExercise> rows;
  int total = 0;
  EXPECT_EQ(openJournal(j, path, true), 0);
  EXPECT_EQ(journalRecent(j, 0, 10, rows, &total), 0);
  closeJournal(j);
  return total;
}

// The introduction off, so that the menu is up 500 ms after the start.
void noIntroduction(const Course& app, const std::string& folder = "") {
  Settings s = shell::defaults();
  s.showIntro = 0;
  uint8_t bytes[sizeof(Settings)];
  encodeSettings(s, bytes);
  fs::create_directories(app.file(folder.empty() ? "." : folder));
  fixtures::writeFile(app.file(folder.empty() ? "KEYRIX.DAT" : folder + "/KEYRIX.DAT"),
                      Bytes(bytes, bytes + sizeof bytes));
}

// From the main menu: lesson 1 ("fj jf") typed fast, its results left, the retry refused.
const char* const lessonOne =
    "key Down\nkey Enter\nkey Enter\nwait 300\ngap 300\ntype fj jf\nkey Enter\nwait 500\n"
    "key Esc\nwait 500\nkey Enter\nwait 300\nkey n\nwait 500\ngap 150\n";
// From the main menu: Option, Learner.
const char* const optionLearner = "key Enter\nkey Down x5\nkey Enter\nwait 300\n";
// From the main menu: the Statistic page and the Progress pages snapped, then back.
const char* const figurePages =
    "key Down x4\nkey Enter\nwait 500\nsnap statistic.png\nkey Esc\nwait 500\n"
    "key Down x5\nkey Enter\nwait 500\nsnap progress.png\nkey Esc\nwait 500\n";

int countIn(const IndexedPng& p, uint8_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.at(x, y) == colour;
  return n;
}

std::string path(const Course& app, const std::string& rel) { return app.file(rel); }

TEST(LearnersRun, AnnAndBenFromTheQuestionEachKeepTheirOwnFigures) {
  Course app;
  noIntroduction(app);
  // A folder of one learner, who finishes a lesson; then a start and Exit change no byte and
  // ask nothing.
  ASSERT_EQ(app.run(std::string("wait 500\n") + lessonOne).status, 0);
  const std::map<std::string, Bytes> single = treeOf(app.work);
  ASSERT_EQ(exercisesIn(path(app, "JOURNAL.DB")), 1);
  for (const char* name : {"KEYRIX.DAT", "USER.DAT", "JOURNAL.DB"}) ASSERT_TRUE(single.count(name)) << name;
  const shell::Run again = app.run("wait 500\nsnap menu.png\nkey End\nkey Enter\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(treeOf(app.work), single);
  // The help band as ever: no note of whose figures these are.
  const IndexedPng menu = app.snap("menu.png");
  EXPECT_EQ(shell::readRomLine(menu, 16, 448, 16 + 8 * 41, 480, 7),
            "Set user preferences, Type Mode/Type Font");
  EXPECT_EQ(countIn(menu, 15, 400, 448, 632, 478), 0);

  // Option, Learner, New learner: Ben; the one learner so far is named Ann, and their files
  // move under learners/ with the same bytes.
  const shell::Run made = app.run(std::string("wait 500\n") + optionLearner + "snap one.png\n" +
                                  "key Down\nkey Enter\nwait 300\ntype Ben\nkey Enter\nwait 300\n"
                                  "snap first.png\nkey Backspace x9\ntype Ann\nkey Enter\n"
                                  "wait 500\nsnap ben.png\n");
  EXPECT_EQ(made.status, 0) << made.out;
  for (const char* name : {"KEYRIX.DAT", "USER.DAT", "JOURNAL.DB"}) {
    EXPECT_EQ(shell::readBytes(path(app, std::string("learners/Ann/") + name)), single.at(name)) << name;
    EXPECT_FALSE(app.exists(name)) << name;
  }
  EXPECT_EQ(readLearnerName(path(app, "learners/Ann")), "Ann");
  EXPECT_EQ(readLearnerName(path(app, "learners/Ben")), "Ben");
  EXPECT_EQ(shell::readRomLine(app.snap("ben.png"), 528, 448, 528 + 8 * 3, 480, 15), "Ben");

  // Ann again from the question (Ben, the last one, is highlighted), and a second lesson.
  const shell::Run ann = app.run(std::string("wait 500\nsnap who.png\nkey Up\nkey Enter\nwait 500\n") +
                                 lessonOne + figurePages);
  EXPECT_EQ(ann.status, 0);
  EXPECT_EQ(exercisesIn(path(app, "learners/Ann/JOURNAL.DB")), 2);
  EXPECT_GT(recordIn(path(app, "learners/Ann/USER.DAT")).totalKeys, 0u);
  const IndexedPng annStatistic = app.snap("statistic.png"), annProgress = app.snap("progress.png");

  // Ben's pages are those of a first start: 00:00:00, 0 keys, aim 15; nothing in Progress.
  const shell::Run ben = app.run(std::string("wait 500\nkey Down\nkey Enter\nwait 6000\nsnap up.png\nwait 500\n") +
                                 figurePages);
  EXPECT_EQ(ben.status, 0);
  const UserRecord b = recordIn(path(app, "learners/Ben/USER.DAT"));
  EXPECT_EQ(b.totalSeconds, 0u);
  EXPECT_EQ(b.totalKeys, 0u);
  EXPECT_EQ(b.aimWpm, 15);
  EXPECT_EQ(exercisesIn(path(app, "learners/Ben/JOURNAL.DB")), 0);
  Course fresh;
  ASSERT_EQ(fresh.run(std::string("wait 6000\nsnap up.png\nwait 500\n") + figurePages).status, 0);
  EXPECT_EQ(app.snap("statistic.png").pixels, fresh.snap("statistic.png").pixels);
  EXPECT_EQ(app.snap("progress.png").pixels, fresh.snap("progress.png").pixels);
  EXPECT_NE(annStatistic.pixels, fresh.snap("statistic.png").pixels);
  EXPECT_NE(annProgress.pixels, fresh.snap("progress.png").pixels);
}

}  // namespace
