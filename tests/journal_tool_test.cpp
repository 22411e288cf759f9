// SPDX-License-Identifier: GPL-3.0-or-later
// quillkey-journal as the learner runs it: export, import into an empty journal, export again
// gives the same files; a second import adds nothing; the summary; the learner's folder by
// default; and a damaged journal is refused without being changed.
#include <gtest/gtest.h>

#include "data/journal.h"
#include "support/fixtures.h"
#include "support/shell_replay.h"

namespace {

struct Ran {
  int status;
  std::string out;
};

// Runs the tool in `dir` with `args`; its standard output and error together.
Ran tool(const std::string& dir, const std::string& args) {
  const std::string out = dir + "/tool-out.txt";
  const std::string cmd = "cd '" + dir + "' && '" + QK_JOURNAL_TOOL_PATH + "' " + args + " >'" +
                          out + "' 2>&1";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, shell::readText(out)};
}

void record(Journal& j, const char* started, const char* member, uint32_t keys, char wrong) {
  JournalExercise e;
  e.started = e.ended = started;
  e.kind = 1;
  e.member = member;
  e.title = "Home, \"Row\"";
  e.seconds = 60;
  e.keys = keys;
  e.errors = 1;
  e.speedWpm = 30;
  e.accuracy = 99;
  e.aimBefore = e.aimAfter = 15;
  e.finished = true;
  KeyTally t;
  clearKeyTally(t);
  tallyKey(t, 'a', static_cast<uint8_t>(wrong));
  tallyKey(t, 'a', 'a');
  timeKey(t, 'a', 180);
  ASSERT_EQ(recordExercise(j, e, &t), 0);
}

}  // namespace

TEST(ToolsJournal, ExportImportExportIsTheSameAndImportTwiceAddsNothing) {
  fixtures::TempDir learner, out1, out2, other;
  {
    Journal j;
    ASSERT_EQ(openJournal(j, learner.file("JOURNAL.DB")), 0);
    record(j, "2026-03-01T09:30:00.000Z", "les001.txt", 120, 'x');
    record(j, "2026-03-02T10:00:00.000Z", "les002.txt", 300, ';');
    closeJournal(j);
  }
  // The default journal is the one of the learner's folder: here the working directory.
  Ran r = tool(learner.path, "export --csv '" + out1.path + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string target = other.file("JOURNAL.DB");
  r = tool(other.path, "--journal '" + target + "' import '" + out1.path + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "2 exercises added\n");
  r = tool(other.path, "import '" + out1.path + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "0 exercises added\n");
  r = tool(learner.path, "export --journal '" + target + "' --csv '" + out2.path + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* name : {"exercises.csv", "keys.csv"}) {
    const std::string first = shell::readText(out1.path + "/" + name);
    EXPECT_EQ(shell::readText(out2.path + "/" + name), first) << name;
    EXPECT_NE(first.find("\r\n"), std::string::npos);
  }
  EXPECT_NE(shell::readText(out1.path + "/keys.csv").find("les002.txt,a,97,2,1,180,1,59:1,"),
            std::string::npos);

  r = tool(learner.path, "summary");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("All              2 exercises (2 finished)  00:02:00      420 keys"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Last 7 days:\n"), std::string::npos) << r.out;
  // The exercises are older than a week: each of its days says "-", not 0 %.
  EXPECT_NE(r.out.find("0 errors    - %    - WPM\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("  0 %"), std::string::npos) << r.out;
  size_t lines = 0;
  for (char c : r.out) lines += c == '\n';
  EXPECT_EQ(lines, 9u) << r.out;
}

TEST(ToolsJournal, BadUseAndDamagedJournalsChangeNothing) {
  fixtures::TempDir dir;
  const fixtures::Bytes notes = fixtures::bytesOf("not a journal at all\n");
  fixtures::writeFile(dir.file("JOURNAL.DB"), notes);
  const struct {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"summary", 1, "cannot be read"},
      {"export --csv .", 1, "cannot be read"},
      {"import .", 1, "cannot be opened"},
      {"--journal missing.db summary", 1, "no journal there"},
      {"", 2, "usage:"},
      {"export", 2, "usage:"},
      {"import", 2, "usage:"},
      {"summary extra", 2, "usage:"},
      {"--frobnicate summary", 2, "usage:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = tool(dir.path, c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(shell::readBytes(dir.file("JOURNAL.DB")), notes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("exercises.csv")));
  }
}
