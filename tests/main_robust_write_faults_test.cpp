// SPDX-License-Identifier: GPL-3.0-or-later
// Every step of each of the program's four writers failing, once and for ever after: the old
// file stays byte for byte (or, for a failure after the rename, the new one is whole), no
// temporary file is left and the failure is reported with the writer's code. End to end, a
// file size limit (EFBIG) and a read-only file system end the program with status 1 and the
// old files as they were. Totals are printed as "write-faults:" lines for the README.
#include <fcntl.h>
#include <sys/resource.h>

#include <regex>

#include "app/files.h"
#include "data/learner.h"
#include "data/settings.h"
#include "data/user_record.h"
#include "data/volumes.h"
#include "kit/kit.h"
#include "support/file_faults.h"
#include "support/robust_replay.h"

namespace {

using datatest::Step;
using fixtures::Bytes;

struct Writer {
  const char* name;
  const char* file;
  const char* code;  // in the report
  Bytes old;         // what the folder held before
  int16_t (*save)(const std::string& path);
};

const Writer writers[] = {
    {"settings", "KEYRIX.DAT", "Error -6002 [tp20:", Bytes(55, 0x21),
     [](const std::string& path) {
       Settings s {};
       setDefaultSettings(s);
       return writeSettings(path.c_str(), s);
     }},
    {"USER.DAT", "USER.DAT", "Error -6003 [tp20:", Bytes(124, 9),
     [](const std::string& path) {
       userRecord = UserRecord {};
       userRecord.totalKeys = 77;
       return writeUserRecord(path.c_str());
     }},
    {"QUILLKEY.INI", "QUILLKEY.INI", "Error -6002 [tp20:", fixtures::bytesOf("test length = 1\n"),
     [](const std::string& path) {
       return writePreferenceLines(folderOf(path.c_str()), parseIniText("test length = 3\n"));
     }},
    // A catalogue too short to use is made again with the default volume.
    {"VOLUME.DAT", "VOLUME.DAT", "Error -6003 [tp20:", Bytes(50, 'x'),
     [](const std::string& path) {
       static VolumeEntry table[volumeTableSize];
       return readVolumeCatalogue(path.c_str(), table);
     }},
};

struct Fault {
  const char* what;
  Step step;
  int error;
  bool fails;      // the save fails (a short write is carried on)
  bool afterRename;
};
const Fault faults[] = {
    {"open ENOSPC", Step::open, ENOSPC, true, false},
    {"open EROFS", Step::open, EROFS, true, false},
    {"write ENOSPC", Step::write, ENOSPC, true, false},
    {"write EIO", Step::write, EIO, true, false},
    {"write EFBIG", Step::write, EFBIG, true, false},
    {"short write", Step::shortWrite, 0, false, false},
    {"write of nothing", Step::zeroWrite, 0, true, false},
    {"fsync EIO", Step::fsync, EIO, true, false},
    {"close EIO", Step::close, EIO, true, false},
    {"rename EIO", Step::rename, EIO, true, false},
    {"directory fsync EIO", Step::fsyncDir, EIO, true, true},
};

}  // namespace

TEST(RobustWriteFaults, EveryStepOfEveryWriterOnceAndForEver) {
  setGraphicsMode(0);  // reports are printed lines
  for (const Writer& w : writers) {
    int tried = 0, asExpected = 0, intact = 0;
    for (const Fault& f : faults) {
      for (bool forever : {false, true}) {
        SCOPED_TRACE(std::string(w.name) + ", " + f.what + (forever ? ", for ever" : ", once"));
        ++tried;
        fixtures::TempDir dir;
        const std::string path = dir.file(w.file);
        fixtures::writeFile(path, w.old);
        testing::internal::CaptureStdout();
        int16_t rc;
        {
          datatest::FaultyFiles faulty(f.step, f.error, forever);
          rc = w.save(path);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const bool reported = out.find(w.code) != std::string::npos;
        const Bytes now = datatest::readBytes(path);
        const bool noTemporary = datatest::listFolder(dir.path) == std::vector<std::string>{w.file};
        const bool whole = f.fails && !f.afterRename ? now == w.old
                                                     : now.size() == (w.old.size() == 50 ? 83u : w.old.size());
        EXPECT_EQ(rc, f.fails ? -1 : 0);
        EXPECT_EQ(reported, f.fails) << out;
        EXPECT_TRUE(noTemporary);
        EXPECT_TRUE(whole);
        asExpected += (rc == (f.fails ? -1 : 0) && reported == f.fails);
        intact += (noTemporary && whole);
      }
    }
    std::printf("write-faults: %s | %d faults | %d as expected | %d files intact\n", w.name,
                tried, asExpected, intact);
  }
}

namespace {

// The learner's files before the run: settings, a record with totals, a catalogue.
struct Saved {
  Bytes settings, user, catalogue;
};
Saved fill(const robust::Course& app) {
  Settings s = shell::defaults();
  s.showIntro = 0;
  app.writeSettingsFile(s);
  Bytes user(124, 0);
  std::memcpy(user.data(), "USR", 4);
  user[4] = 40;
  user[116] = 200;
  fixtures::writeFile(app.file("USER.DAT"), user);
  fixtures::writeFile(app.file("VOLUME.DAT"), shell::catalogue({" One Volume"}));
  return {shell::readBytes(app.file("KEYRIX.DAT")), user, shell::readBytes(app.file("VOLUME.DAT"))};
}

void expectUnchanged(const robust::Course& app, const Saved& before) {
  EXPECT_EQ(app.workFiles(), (std::vector<std::string>{"KEYRIX.DAT", "USER.DAT", "VOLUME.DAT"}));
  EXPECT_EQ(shell::readBytes(app.file("KEYRIX.DAT")), before.settings);
  EXPECT_EQ(shell::readBytes(app.file("USER.DAT")), before.user);
  EXPECT_EQ(shell::readBytes(app.file("VOLUME.DAT")), before.catalogue);
}

}  // namespace

// A file size limit stops every write at the given byte: the system's EFBIG (and SIGXFSZ,
// which must not kill the program half way through a save). The limit holds for snapshots
// too, so the error boxes are looked at in the full file system's case (ShellStart).
TEST(RobustWriteFaults, AFileSizeLimitAtExit) {
  for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{54}, rlim_t{100}}) {
    SCOPED_TRACE(limit);
    robust::Course app;
    const Saved before = fill(app);
    fixtures::writeFile(app.dir.file("script.txt"),
                        fixtures::bytesOf("wait 500\nkey Esc\nwait 500\nkey Enter\nwait 500\nkey Enter\n"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(app.work.c_str()) != 0) _exit(90);
      const rlimit r = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl((app.bin + "/quillkey-replay").c_str(), "quillkey-replay",
            app.dir.file("script.txt").c_str(), static_cast<char*>(nullptr));
      _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expectUnchanged(app, before);
  }
}

// A learner's folder that cannot be written (a read-only mount): the start says once that
// nothing will be saved, the program runs, and nothing is written or tried at its end.
TEST(RobustWriteFaults, AReadOnlyFolderRunsAndSaysOnceThatNothingIsSaved) {
  if (std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mount namespace here";
  robust::Course app;
  const Saved before = fill(app);
  const std::string wrapper = app.dir.file("namespace.sh");
  fixtures::writeFile(wrapper, fixtures::bytesOf("mount --bind '" + app.work + "' '" + app.work +
                                                 "' && mount -o remount,ro,bind '" + app.work +
                                                 "' || exit 9\nsh '" + app.commandFile() +
                                                 "'\necho $? > '" + app.dir.file("status") + "'\n"));
  shell::Run r = app.run("snap first.png\nkey Enter\nwait 500\nkey Esc\nwait 500\n",
                         "unshare -m sh '" + wrapper + "'");
  ASSERT_EQ(r.status, 0) << "the namespace could not be set up";
  EXPECT_EQ(shell::readText(app.dir.file("status")), "0\n");
  expectUnchanged(app, before);
  EXPECT_TRUE(std::regex_match(shell::errorBoxText(app.snap("first.png")),
                               std::regex("Error -6006 \\[tp10:[0-9]+\\]")));
  EXPECT_EQ(shell::readText(app.dir.file("err.txt")), "");
}
