// SPDX-License-Identifier: GPL-3.0-or-later
// Several learners in one folder, end to end: Ann and Ben made from the question of who is
// typing, each with their own figures; a folder of one learner left exactly as it was; the
// move of its files when a second learner comes, killed at each of its file operations;
// names that would lead out of the folder; one program per learner; a close at every new
// wait.
#include <fcntl.h>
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
    if (e.is_directory())
      files[rel + "/"] = {};
    else
      files[rel] = shell::readBytes(e.path().string());
  }
  return files;
}

UserRecord recordIn(const std::string& path) {
  const Bytes b = shell::readBytes(path);
  UserRecord u{};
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
// From the main menu: Option, Learner (the last item).
const char* const optionLearner = "key Enter\nkey End\nkey Enter\nwait 300\n";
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
  for (const char* name : {"KEYRIX.DAT", "USER.DAT", "JOURNAL.DB"})
    ASSERT_TRUE(single.count(name)) << name;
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
    EXPECT_EQ(shell::readBytes(path(app, std::string("learners/Ann/") + name)), single.at(name))
        << name;
    EXPECT_FALSE(app.exists(name)) << name;
  }
  EXPECT_EQ(readLearnerName(path(app, "learners/Ann")), "Ann");
  EXPECT_EQ(readLearnerName(path(app, "learners/Ben")), "Ben");
  EXPECT_EQ(shell::readRomLine(app.snap("ben.png"), 528, 448, 528 + 8 * 3, 480, 15), "Ben");

  // Ann again from the question (Ben, the last one, is highlighted), and a second lesson.
  const shell::Run ann =
      app.run(std::string("wait 500\nsnap who.png\nkey Up\nkey Enter\nwait 500\n") + lessonOne +
              figurePages);
  EXPECT_EQ(ann.status, 0);
  EXPECT_EQ(exercisesIn(path(app, "learners/Ann/JOURNAL.DB")), 2);
  EXPECT_GT(recordIn(path(app, "learners/Ann/USER.DAT")).totalKeys, 0u);
  const IndexedPng annStatistic = app.snap("statistic.png"), annProgress = app.snap("progress.png");

  // Ben's pages are those of a first start: 00:00:00, 0 keys, aim 15; nothing in Progress.
  const shell::Run ben =
      app.run(std::string("wait 500\nkey Down\nkey Enter\nwait 6000\nsnap up.png\nwait 500\n") +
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
  // Option, Learner switches without leaving: Ann's menu, then Ben's pages of a first start.
  const shell::Run switched =
      app.run(std::string("wait 500\nkey Up\nkey Enter\nwait 500\n") + optionLearner +
              "key Down\nkey Enter\nwait 500\n" + figurePages);
  EXPECT_EQ(switched.status, 0);
  EXPECT_EQ(app.snap("statistic.png").pixels, fresh.snap("statistic.png").pixels);
  EXPECT_EQ(exercisesIn(path(app, "learners/Ann/JOURNAL.DB")), 2);
}

}  // namespace

namespace {

// The learners Ann and Ben, made from the command line, each with the introduction off.
void annAndBen(Course& app) {
  for (const char* name : {"Ann", "Ben"}) {
    app.options = std::string("--learner ") + name;
    ASSERT_EQ(app.run("").status, 0) << name;
    noIntroduction(app, std::string("learners/") + name);
  }
  app.options.clear();
  fs::remove(app.file("learners/.last"));
}

// Paths under the test's folder outside the learner's folder (the scripts and snapshots left
// out): nothing may appear there, whatever name is typed.
std::vector<std::string> outsideLearners(const Course& app) {
  std::vector<std::string> paths;
  for (const auto& [rel, bytes] : treeOf(app.dir.path)) {
    if (rel.rfind("work/", 0) == 0 || rel == "script.txt" || rel == "command.sh" ||
        rel.find(".png") != std::string::npos)
      continue;
    paths.push_back(rel);
  }
  return paths;
}

TEST(LearnersRun, NamesThatWouldLeaveTheFolderAreRefusedOrMadeSafe) {
  Course app;
  noIntroduction(app);
  ASSERT_EQ(app.run("").status, 0);
  const std::vector<std::string> before = outsideLearners(app);
  const std::map<std::string, Bytes> single = treeOf(app.work);
  for (const std::string& bad :
       {std::string("../../etc"), std::string(200, 'a'), std::string("a/b"), std::string(""),
        std::string("   "), std::string(".removed")}) {
    app.options = "--learner " + support::shellQuote(bad);
    const shell::Run r = app.run("");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--learner NAME"), std::string::npos) << bad;
    EXPECT_EQ(treeOf(app.work), single) << bad;
  }
  // A device name of the old systems is a name like any other, in a folder that is no device.
  app.options = "--learner CON";
  ASSERT_EQ(app.run("").status, 0);
  EXPECT_TRUE(fs::is_directory(app.file("learners/CON_")));
  EXPECT_EQ(readLearnerName(app.file("learners/CON_")), "CON");
  // The files of the one learner so far became "Learner 1"'s.
  EXPECT_EQ(shell::readBytes(app.file("learners/Learner_1/KEYRIX.DAT")), single.at("KEYRIX.DAT"));
  // Typed in the box: the dots and slashes are not taken, and no more than 24 characters.
  app.options.clear();
  const shell::Run typed = app.run(
      "wait 500\nkey Down x2\nkey Enter\nwait 300\ntype ../../etc\nkey Enter\nwait 6000\n"
      "snap up.png\nwait 500\nkey Enter\nkey End\nkey Enter\nwait 300\nkey Down x2\n"
      "key Enter\nwait 300\ntype abcdefghijklmnopqrstuvwxyz0123\nsnap long.png\nkey Enter\n"
      "wait 500\n");
  EXPECT_EQ(typed.status, 0);
  std::vector<std::string> names;
  for (const LearnerEntry& l : listLearners(app.work)) names.push_back(l.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"abcdefghijklmnopqrstuvwx", "CON", "etc", "Learner 1"}));
  EXPECT_EQ(outsideLearners(app), before);
  std::vector<std::string> work;
  for (const auto& e : fs::directory_iterator(app.work)) work.push_back(e.path().filename());
  EXPECT_EQ(work, std::vector<std::string>{"learners"});
}

TEST(LearnersRun, RemoveAsksTwiceAndMovesTheFolderAside) {
  Course app;
  annAndBen(app);
  const Bytes annRecord = shell::readBytes(app.file("learners/Ann/USER.DAT"));
  // N at the second question keeps everything.
  const std::string toSecond =
      "wait 500\nkey Down x4\nkey Enter\nwait 300\nkey Enter\nwait 300\nkey y\nwait 300\n";
  ASSERT_EQ(app.run(toSecond + "snap second.png\nkey n\nwait 300\nkey Esc\n").status, 0);
  EXPECT_TRUE(fs::exists(app.file("learners/Ann/USER.DAT")));
  ASSERT_EQ(app.run(toSecond + "key y\nwait 300\nsnap left.png\nkey Enter\nwait 500\n").status, 0);
  EXPECT_FALSE(fs::exists(app.file("learners/Ann")));
  EXPECT_EQ(shell::readBytes(app.file("learners/.removed/Ann/USER.DAT")), annRecord);
  std::vector<std::string> names;
  for (const LearnerEntry& l : listLearners(app.work)) names.push_back(l.name);
  EXPECT_EQ(names, std::vector<std::string>{"Ben"});
}

TEST(LearnersRun, TheWindowClosedAtEveryNewWait) {
  struct Point {
    const char* name;
    const char* script;
  };
  // The question comes first (Ann highlighted); rows: Ann, Ben, New, Rename, Remove.
  const Point points[] = {
      {"who is typing, at start", "wait 500\n"},
      {"new learner's name", "wait 500\nkey Down x2\nkey Enter\nwait 300\ntype Ca\n"},
      {"first name when a second is added", nullptr},
      {"rename: which learner", "wait 500\nkey Down x3\nkey Enter\nwait 300\n"},
      {"rename: the new name", "wait 500\nkey Down x3\nkey Enter\nwait 300\nkey Enter\ntype ie\n"},
      {"rename: a name taken",
       "wait 500\nkey Down x3\nkey Enter\nwait 300\nkey Enter\n"
       "key Backspace x3\ntype Ben\nkey Enter\nwait 300\n"},
      {"remove: which learner", "wait 500\nkey Down x4\nkey Enter\nwait 300\n"},
      {"remove: first question", "wait 500\nkey Down x4\nkey Enter\nwait 300\nkey Enter\n"},
      {"remove: second question", "wait 500\nkey Down x4\nkey Enter\nwait 300\nkey Enter\nkey y\n"},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    Course app;
    std::string script;
    if (p.script != nullptr) {
      annAndBen(app);
      script = p.script;
    } else {
      // A folder of one learner: Option, Learner, New learner, a name, then the first one's.
      noIntroduction(app);
      script = std::string("wait 500\n") + optionLearner +
               "key Down\nkey Enter\nwait 300\ntype Ben\nkey Enter\nwait 300\n";
    }
    const std::map<std::string, Bytes> before = treeOf(app.work);
    const shell::Run r = app.run(script + "snap at.png\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // Nothing was decided: the folder is as it was (in a folder of one learner, the switch
    // saved their files before the question, with the same bytes).
    auto after = treeOf(app.work);
    if (p.script == nullptr) after.erase("USER.DAT");
    EXPECT_EQ(after, before);
  }
  // At the question of Option's Learner, Ann's files are saved before it.
  Course app;
  annAndBen(app);
  const shell::Run r = app.run(std::string("wait 500\nkey Enter\nwait 500\n") + optionLearner);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(app.file("learners/Ann/USER.DAT")));
  EXPECT_FALSE(fs::exists(app.file("learners/Ann/QUILLKEY.LCK")));
}

}  // namespace

namespace {

// The replay tool in real time on `script` as `learner`, started in the background.
pid_t startRealtime(const Course& app, const std::string& script, const std::string& learner,
                    const std::string& out) {
  fixtures::writeFile(out + ".txt", fixtures::bytesOf(script));
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(app.work.c_str()) != 0) _exit(90);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    execl((app.bin + "/quillkey-replay").c_str(), "quillkey-replay", (out + ".txt").c_str(),
          "--realtime", "--learner", learner.c_str(), static_cast<char*>(nullptr));
    _exit(91);
  }
  return child;
}

TEST(LearnersRun, TwoLearnersTypeAtOnceAndOneLearnerOnlyOnce) {
  Course app;
  annAndBen(app);
  // Ann types a lesson slowly in real time while Ben types his, and a second Ann is refused.
  const pid_t ann = startRealtime(app,
                                  std::string("wait 800\n") +
                                      "key Down\nkey Enter\nkey Enter\n"
                                      "wait 300\ngap 700\ntype fj jf\nkey Enter\nwait 1500\n",
                                  "Ann", app.dir.file("ann.out"));
  for (int i = 0; i < 200 && !fs::exists(app.file("learners/Ann/QUILLKEY.LCK")); ++i) usleep(10000);
  ASSERT_TRUE(fs::exists(app.file("learners/Ann/QUILLKEY.LCK")));
  app.options = "--learner Ben";
  EXPECT_EQ(app.run(std::string("wait 500\n") + lessonOne).status, 0);
  app.options = "--learner ann";
  const std::map<std::string, Bytes> annBefore = treeOf(app.file("learners/Ann"));
  const shell::Run second = app.run("wait 500\nsnap box.png\nkey Enter\n");
  EXPECT_EQ(second.status, 1);
  const std::string box = shell::errorBoxText(app.snap("box.png"));
  EXPECT_EQ(box.rfind("Error -6004 [tp10:", 0), 0u) << box;
  EXPECT_EQ(treeOf(app.file("learners/Ann")), annBefore);
  int status = 0;
  ASSERT_EQ(waitpid(ann, &status, 0), ann);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(exercisesIn(app.file("learners/Ann/JOURNAL.DB")), 1);
  EXPECT_EQ(exercisesIn(app.file("learners/Ben/JOURNAL.DB")), 1);
  EXPECT_GT(recordIn(app.file("learners/Ann/USER.DAT")).totalKeys, 0u);
  EXPECT_GT(recordIn(app.file("learners/Ben/USER.DAT")).totalKeys, 0u);
  // From a terminal: the list of learners, and one learner's journal.
  const shell::Run list =
      support::runCommand("'" + app.bin + "/quillkey-replay' --learners", app.work);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out.rfind("Ann  ", 0), 0u) << list.out;
  EXPECT_NE(list.out.find("\nBen  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" WPM\n"), std::string::npos) << list.out;
  const shell::Run journal = support::runCommand(
      std::string("'") + QK_JOURNAL_TOOL_PATH + "' --learner ben summary", app.work);
  EXPECT_EQ(journal.status, 0) << journal.err;
  EXPECT_EQ(journal.out.rfind("All              1 exercises (1 finished)", 0), 0u) << journal.out;
  EXPECT_EQ(support::runCommand(std::string("'") + QK_JOURNAL_TOOL_PATH + "' --learner Zed summary",
                                app.work)
                .status,
            1);
}

// ---- the move of a single learner's files, killed at each file operation ----

int killAt = 0, calls = 0;
void countStep() {
  if (++calls == killAt) raise(SIGKILL);
}
template <typename F, typename... A>
auto stepped(F f, A... a) {
  countStep();
  auto rc = f(a...);
  countStep();
  return rc;
}
int kOpen(const char* p, int fl, mode_t m) { return stepped(systemFileOps.open, p, fl, m); }
int kRename(const char* a, const char* b) { return stepped(systemFileOps.rename, a, b); }
int kUnlink(const char* p) { return stepped(systemFileOps.unlink, p); }
int kFsyncDir(const char* d) { return stepped(systemFileOps.fsyncDir, d); }
int kFsync(int fd) { return stepped(systemFileOps.fsync, fd); }
int kClose(int fd) { return stepped(systemFileOps.close, fd); }

// The move in a child, killed at step `at`; true when the kill came before the move ended.
bool moveKilledAt(const std::string& base, int at) {
  const pid_t pid = fork();
  if (pid == 0) {
    killAt = at;
    calls = 0;
    learnerFileStep = countStep;
    fileOps = {kOpen, systemFileOps.write, kFsync, kClose, kRename, kUnlink, kFsyncDir};
    _exit(moveSingleLearner(base, "Ann") == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return true;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return false;
}

TEST(LearnersCrash, SigkillAtEachStepOfTheMoveAndTheNextStartFinishesItWithoutLoss) {
  // A folder of one learner made by the program: a lesson in the journal, own texts, and
  // a QUILLKEY.INI with a line of its own.
  Course model;
  noIntroduction(model);
  fs::create_directories(model.file("TEXTS"));
  fixtures::writeFile(model.file("TEXTS/poem.txt"), fixtures::bytesOf("fj jf fj\n"));
  fixtures::writeFile(model.file("QUILLKEY.INI"), fixtures::bytesOf("# mine\n"));
  // Two volumes now ("My Texts"): the volume dialog comes first.
  ASSERT_EQ(model.run(std::string("wait 500\nkey Enter\nwait 500\n") + lessonOne).status, 0);
  ASSERT_EQ(exercisesIn(model.file("JOURNAL.DB")), 1);
  std::map<std::string, Bytes> single;
  for (const char* name : {"KEYRIX.DAT", "USER.DAT", "JOURNAL.DB", "TEXTS/poem.txt"})
    single[name] = shell::readBytes(model.file(name));
  int points = 0, old = 0, moved = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE("killed at " + std::to_string(at));
    Course app;
    fs::remove_all(app.work);
    fs::copy(model.work, app.work, fs::copy_options::recursive);
    if (!moveKilledAt(app.work, at)) break;
    ++points;
    // The next start: a folder of one learner as before, or Ann's under learners/.
    ASSERT_EQ(app.run("").status, 0);
    EXPECT_FALSE(fs::exists(app.file(".learners.new")));
    const bool isMoved = fs::exists(app.file("learners"));
    const std::string in = isMoved ? "learners/Ann/" : "";
    for (const auto& [name, bytes] : single)
      EXPECT_EQ(shell::readBytes(app.file(in + name)), bytes) << name;
    EXPECT_EQ(exercisesIn(app.file(in + "JOURNAL.DB")), 1);
    if (isMoved) {
      ++moved;
      EXPECT_EQ(shell::readText(app.file("learners/Ann/QUILLKEY.INI")), "# mine\nlearner = Ann\n");
      for (const char* name : {"KEYRIX.DAT", "USER.DAT", "JOURNAL.DB", "QUILLKEY.INI", "TEXTS"})
        EXPECT_FALSE(fs::exists(app.file(name))) << name;
    } else {
      ++old;
      EXPECT_EQ(shell::readText(app.file("QUILLKEY.INI")), "# mine\n");
    }
  }
  EXPECT_GT(old, 0);
  EXPECT_GT(moved, 0);
  std::printf("%d kill points: %d left the old layout, %d the new one, all finished\n", points, old,
              moved);
}

}  // namespace
