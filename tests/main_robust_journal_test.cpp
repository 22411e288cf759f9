// SPDX-License-Identifier: GPL-3.0-or-later
// The journal never costs the learner anything: a close while typing leaves it consistent, and
// a journal that cannot be written (a full disk, a read-only folder, a damaged file) is said
// once while "USER.DAT" is saved as it would be without it; a damaged file is left as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "data/journal.h"
#include "data/settings.h"
#include "support/robust_replay.h"

namespace {

using fixtures::Bytes;

const char* const lessonOne = "wait 500\nkey Down\nkey Enter\nkey Enter\nwait 300\ngap 300\n";

Bytes prepare(const robust::Course& app) {
  Settings s = shell::defaults();
  s.showIntro = 0;
  app.writeSettingsFile(s);
  UserRecord u{};
  std::memcpy(u.tag, "USR", 4);
  u.aimWpm = 200;  // no congratulation between a lesson and its results
  u.totalKeys = 40;
  uint8_t b[userRecordFileSize];
  encodeUserRecord(u, b);
  fixtures::writeFile(app.file("USER.DAT"), Bytes(b, b + sizeof b));
  fixtures::writeFile(app.file("VOLUME.DAT"), shell::catalogue({" One Volume"}));
  return Bytes(b, b + sizeof b);
}

const std::regex journalBox("Error -6030 \\[journal:[0-9]+\\]");

// Two lessons, each typed and its results page looked at, then Exit; `boxFirst` dismisses a
// box the first lesson's end shows. Snapshots: results1/2 on the results pages, exit1/2 on
// what Exit shows.
std::string twoLessons(bool boxAfterFirst) {
  return std::string(lessonOne) + "type fj jf\nkey Enter\n" +
         (boxAfterFirst ? "snap box.png\nkey Enter\n" : "") +
         "snap results1.png\nkey Enter\nwait 300\nkey y\nwait 300\n"
         "type fj jf\nkey Enter\nsnap results2.png\nkey Enter\nwait 300\nkey n\nwait 500\n"
         "key Esc\nsnap exit1.png\nkey Enter\nsnap exit2.png\nkey Enter\n";
}

// A wrapper for app.run: the learner's folder moved onto a tmpfs of `sizeKb`, filled up to
// `freeKb`; after the run, `after` holds its status, the folder's listing ("files") and
// "USER.DAT".
std::string onASmallDisk(const robust::Course& app, int sizeKb, int freeKb, const std::string& after) {
  const std::string old = app.dir.file("old");
  std::filesystem::create_directories(after);
  std::filesystem::rename(app.work, old);
  std::filesystem::create_directories(app.work);
  const std::string wrapper = app.dir.file("namespace.sh");
  fixtures::writeFile(
      wrapper,
      fixtures::bytesOf("mount -t tmpfs -o size=" + std::to_string(sizeKb) + "k tmpfs '" + app.work +
                        "' || exit 9\ncp '" + old + "'/* '" + app.work + "'/\ndd if=/dev/zero of='" +
                        app.work + "/fill' bs=4k 2>/dev/null\ntruncate -s -" + std::to_string(freeKb) +
                        "K '" + app.work + "/fill'\nsh '" + app.commandFile() + "'\necho $? > '" +
                        after + "/status'\nls -A '" + app.work + "' > '" + after + "/files'\ncp '" +
                        app.work + "'/USER.DAT '" + after + "'/\n"));
  return "unshare -m sh '" + wrapper + "'";
}

}  // namespace

// A close mid-line: the exercise is in the journal, marked as left, and nothing else; the
// totals of "USER.DAT" stay as they were.
TEST(RobustJournal, ACloseWhileTypingLeavesTheJournalConsistent) {
  robust::Course app;
  const Bytes user = prepare(app);
  const shell::Run r = app.run(std::string(lessonOne) + "type fj\nclose\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(shell::readBytes(app.file("USER.DAT")), user);
  Journal j;
  ASSERT_EQ(openJournal(j, app.file("JOURNAL.DB")), 0);
  std::vector<JournalExercise> rows;
  ASSERT_EQ(journalRecent(j, 0, 10, rows), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].finished);
  EXPECT_EQ(rows[0].keys, 2u);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(j.db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
  sqlite3_finalize(s);
  closeJournal(j);
  // The program closed the journal: no log or index file is left beside it.
  EXPECT_EQ(app.workFiles(), (std::vector<std::string>{"JOURNAL.DB", "KEYRIX.DAT", "USER.DAT", "VOLUME.DAT"}));
}

// A file in the journal's place that is not a journal, and a journal of a newer program: said
// over the main screen, once; both lessons count in "USER.DAT"; the file keeps its bytes.
TEST(RobustJournal, ADamagedOrNewerJournalIsSaidOnceAndLeftAsItWas) {
  fixtures::TempDir made;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(made.file("newer").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE later (x); PRAGMA user_version = 7;", nullptr,
                           nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const struct {
    const char* name;
    Bytes bytes;
    const char* box;
  } cases[] = {
      {"journal.db", fixtures::bytesOf("My own notes, saved under the wrong name.\n"),
       "Error -6030 \\[journal:[0-9]+\\]"},
      {"JOURNAL.DB", shell::readBytes(made.file("newer")), "Error -6031 \\[journal:[0-9]+\\]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    robust::Course app;
    prepare(app);
    fixtures::writeFile(app.file(c.name), c.bytes);
    const shell::Run r = app.run("wait 100\nsnap start.png\nkey Enter\n" + twoLessons(false));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string start = shell::errorBoxText(app.snap("start.png"));
    EXPECT_TRUE(std::regex_match(start, std::regex(c.box))) << start;
    for (const char* snap : {"results1.png", "results2.png"})
      EXPECT_EQ(shell::errorBoxText(app.snap(snap)), "") << snap;
    EXPECT_EQ(shell::readBytes(app.file(c.name)), c.bytes);
    EXPECT_EQ(app.userFile().totalKeys, 40u + 10u);
    std::vector<std::string> files = {"KEYRIX.DAT", "USER.DAT", "VOLUME.DAT", c.name};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(app.workFiles(), files);
  }
}

// A full disk: the journal's failure is said once, at the end of the first lesson, and the
// program goes on; at Exit the saves fail as they did before the journal existed, with the old
// "USER.DAT" whole.
TEST(RobustJournal, AFullDiskIsSaidOnceAndKeepsUserDat) {
  if (std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mount namespace here";
  robust::Course app;
  const Bytes user = prepare(app);
  const std::string after = app.dir.file("after");
  const shell::Run r = app.run(twoLessons(true), onASmallDisk(app, 64, 0, after));
  ASSERT_EQ(r.status, 0) << "the namespace could not be set up";
  EXPECT_EQ(shell::readText(after + "/status"), "1\n") << r.out << r.err;
  const std::string box = shell::errorBoxText(app.snap("box.png"));
  EXPECT_TRUE(std::regex_match(box, journalBox)) << box;
  for (const char* snap : {"results1.png", "results2.png"})
    EXPECT_EQ(shell::errorBoxText(app.snap(snap)), "") << snap;
  EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("exit1.png")),
                               std::regex("Error -6002 \\[tp20:[0-9]+\\]")));
  EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("exit2.png")),
                               std::regex("Error -6003 \\[tp20:[0-9]+\\]")));
  EXPECT_EQ(shell::readBytes(after + "/USER.DAT"), user);
  const std::string files = shell::readText(after + "/files");
  EXPECT_EQ(files.find(".tmp"), std::string::npos) << files;
}

// A read-only folder: the start says once that nothing is saved, and the journal adds no box of
// its own; the lessons are not recorded, and a journal already there keeps every byte.
TEST(RobustJournal, AReadOnlyFolderRecordsNothingAndSaysNothingMore) {
  if (std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mount namespace here";
  for (const bool withJournal : {false, true}) {
    SCOPED_TRACE(withJournal ? "a journal there" : "no journal yet");
    robust::Course app;
    const Bytes user = prepare(app);
    if (withJournal) robust::recordLessonOne(app, 5, 0, false, nullptr);
    const std::vector<std::string> files = app.workFiles();
    const Bytes journalBefore = withJournal ? shell::readBytes(app.file("JOURNAL.DB")) : Bytes();
    const std::string wrapper = app.dir.file("namespace.sh");
    fixtures::writeFile(wrapper, fixtures::bytesOf("mount --bind '" + app.work + "' '" + app.work +
                                                   "' && mount -o remount,ro,bind '" + app.work +
                                                   "' || exit 9\nsh '" + app.commandFile() +
                                                   "'\necho $? > '" + app.dir.file("status") + "'\n"));
    const shell::Run r = app.run("snap first.png\nkey Enter\n" + twoLessons(false),
                                 "unshare -m sh '" + wrapper + "'");
    ASSERT_EQ(r.status, 0) << "the namespace could not be set up";
    EXPECT_EQ(shell::readText(app.dir.file("status")), "0\n") << r.out << r.err;
    EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("first.png")),
                                 std::regex("Error -6006 \\[tp10:[0-9]+\\]")));
    for (const char* snap : {"results1.png", "results2.png"})
      EXPECT_EQ(shell::errorBoxText(app.snap(snap)), "") << snap;
    EXPECT_FALSE(std::filesystem::exists(app.snapPath("exit1.png")));  // Exit shows nothing more
    EXPECT_EQ(app.workFiles(), files);
    EXPECT_EQ(shell::readBytes(app.file("USER.DAT")), user);
    if (withJournal) {
      EXPECT_EQ(shell::readBytes(app.file("JOURNAL.DB")), journalBefore);
    }
  }
}

// A close while a journal box waits leaves as Exit does: the box over the main screen (a file
// that is not a journal), and the one at a lesson's end (the log cannot be made: a folder
// stands in its place).
TEST(RobustJournal, ACloseAtAJournalBoxLeavesAsExitDoes) {
  const struct {
    const char* name;
    bool atStart;
    const char* script;
    uint32_t keys;  // USER.DAT's count after the run
  } cases[] = {
      {"box over the main screen", true, "wait 100\nsnap box.png\nclose\n", 40},
      {"box at the end of a lesson", false, "type fj jf\nkey Enter\nsnap box.png\nclose\n", 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    robust::Course app;
    prepare(app);
    if (c.atStart)
      fixtures::writeFile(app.file("JOURNAL.DB"), fixtures::bytesOf("not a journal\n"));
    else
      std::filesystem::create_directories(app.file("JOURNAL.DB-wal"));
    const shell::Run r = app.run((c.atStart ? std::string() : std::string(lessonOne)) + c.script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string box = shell::errorBoxText(app.snap("box.png"));
    EXPECT_TRUE(std::regex_match(box, journalBox)) << box;
    EXPECT_EQ(app.userFile().totalKeys, c.keys);
    EXPECT_EQ(app.leftovers(), std::vector<std::string>{});
  }
}

namespace {

// Names in the learner's folder that are side files of the journal.
std::vector<std::string> sideFiles(const std::string& listing) {
  std::vector<std::string> found;
  std::istringstream lines(listing);
  for (std::string name; std::getline(lines, name);)
    if (name.find("-wal") != std::string::npos || name.find("-shm") != std::string::npos ||
        name.find(".tmp") != std::string::npos)
      found.push_back(name);
  return found;
}

std::string listing(const robust::Course& app) {
  std::string out;
  for (const std::string& name : app.workFiles()) out += name + "\n";
  return out;
}

size_t journalRows(const std::string& path) {
  Journal j;
  EXPECT_EQ(openJournal(j, path, true), 0) << path;
  std::vector<JournalExercise> rows;
  int total = -1;
  EXPECT_EQ(journalRecent(j, 0, 1, rows, &total), 0);
  closeJournal(j);
  return static_cast<size_t>(total);
}

}  // namespace

// A nearly full disk (16 or 32 KB left): the learner's figures are saved before the journal
// tries, the journal's failed first write gives its space back, and the save at Exit then
// fits: both lessons are in "USER.DAT" and no side file or temporary file is left.
TEST(RobustJournal, ANearlyFullDiskKeepsTheLearnersFiguresFirst) {
  if (std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mount namespace here";
  for (const int freeKb : {16, 32}) {
    SCOPED_TRACE(std::to_string(freeKb) + " KB free");
    robust::Course app;
    prepare(app);
    const std::string after = app.dir.file("after");
    const shell::Run r = app.run(twoLessons(true), onASmallDisk(app, 128, freeKb, after));
    ASSERT_EQ(r.status, 0) << "the namespace could not be set up";
    EXPECT_EQ(shell::readText(after + "/status"), "0\n") << r.out << r.err;
    const std::string box = shell::errorBoxText(app.snap("box.png"));
    EXPECT_TRUE(std::regex_match(box, journalBox)) << box;  // said once, at the first lesson
    const Bytes b = shell::readBytes(after + "/USER.DAT");
    UserRecord u{};
    decodeUserRecord(b.data(), static_cast<int>(b.size()), u);
    EXPECT_EQ(u.totalKeys, 40u + 10u);
    EXPECT_EQ(sideFiles(shell::readText(after + "/files")), std::vector<std::string>{})
        << shell::readText(after + "/files");
  }
}

// A journal made by a newer program, in write-ahead mode: read as it is, and the run leaves no
// side file beside it.
TEST(RobustJournal, ANewerJournalLeavesNoSideFiles) {
  robust::Course app;
  prepare(app);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(app.file("JOURNAL.DB").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE later (x);"
                               " PRAGMA user_version = 9;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const shell::Run r = app.run("wait 100\nkey Enter\n" + twoLessons(false));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(app.userFile().totalKeys, 40u + 10u);
  EXPECT_EQ(sideFiles(listing(app)), std::vector<std::string>{}) << listing(app);
}

// Another program writing the journal (an import) when a lesson ends: the lesson is kept and
// written at the next lesson's end, nothing is said, and recording goes on.
TEST(RobustJournal, ABusyJournalKeepsTheExerciseForTheNextEnd) {
  robust::Course app;
  prepare(app);
  robust::recordLessonOne(app, 5, 0, true, nullptr);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(app.file("JOURNAL.DB").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The other writer lets go once the first results page is up.
  std::thread other([&] {
    for (int i = 0; i < 20000 && !std::filesystem::exists(app.snapPath("results1.png")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  const shell::Run r = app.run(twoLessons(false));
  other.join();
  sqlite3_close(db);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* snap : {"results1.png", "results2.png"})
    EXPECT_EQ(shell::errorBoxText(app.snap(snap)), "") << snap;
  EXPECT_FALSE(std::filesystem::exists(app.snapPath("exit1.png")));  // Exit says nothing
  EXPECT_EQ(journalRows(app.file("JOURNAL.DB")), 3u);
  EXPECT_EQ(app.userFile().totalKeys, 40u + 10u);
}

// The same script run twice in one folder starts its lessons at the same moments: every
// lesson is a journal row of its own.
TEST(RobustJournal, TwoIdenticalRunsKeepEveryExercise) {
  robust::Course app;
  prepare(app);
  const std::string script = std::string(lessonOne) +
                             "type fj jf\nkey Enter\nkey Enter\nwait 300\nkey n\nwait 500\nkey Esc\n"
                             "key Enter\n";
  for (int run = 0; run < 2; ++run) ASSERT_EQ(app.run(script).status, 0);
  EXPECT_EQ(app.userFile().totalKeys, 40u + 10u);
  EXPECT_EQ(journalRows(app.file("JOURNAL.DB")), 2u);
}

// Links at the journal's name: one that leads nowhere makes nothing where it points (the
// journal takes its place in the folder); one to a journal elsewhere is followed.
TEST(RobustJournal, ALinkAtTheJournalsNameWritesNothingOutside) {
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "a link that leads nowhere" : "a link to a journal");
    robust::Course app;
    prepare(app);
    const std::string outside = app.dir.file("elsewhere.db");
    if (!dangling) {
      Journal j;
      ASSERT_EQ(openJournal(j, outside), 0);
      closeJournal(j);
    }
    ASSERT_EQ(symlink(outside.c_str(), app.file("JOURNAL.DB").c_str()), 0);
    const shell::Run r = app.run(twoLessons(false));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(lstat(app.file("JOURNAL.DB").c_str(), &st), 0);
    if (dangling) {
      EXPECT_FALSE(std::filesystem::exists(outside));
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(journalRows(app.file("JOURNAL.DB")), 2u);
    } else {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(journalRows(outside), 2u);
    }
    EXPECT_EQ(sideFiles(listing(app)), std::vector<std::string>{});
  }
}
