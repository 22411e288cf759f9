// SPDX-License-Identifier: GPL-3.0-or-later
// Files found whatever their case, resources looked up in order, and the atomic replacement
// under every failure the file layer can meet.
#include "support/file_faults.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace datatest {

namespace {

Step faultStep = Step::none;
int faultErrno = 0;
bool faultForever = false;
int faultNth = 1;
int calls = 0;

// True when this call of a step is to fail.
bool failNow(Step step) {
  // Calls of other steps return before the counter, so faultNth counts calls of the chosen step
  // alone. With Step::write and faultNth 2, the first write succeeds and the second fails; with
  // faultForever set, the third and later ones fail too.
  if (step != faultStep) return false;
  ++calls;
  return calls == faultNth || (faultForever && calls > faultNth);
}

// Reports an error as the POSIX calls do, -1 with errno set, so the code under test takes its
// ordinary error path.
int fail() {
  errno = faultErrno;
  return -1;
}

int faultyOpen(const char* path, int flags, mode_t mode) {
  return failNow(Step::open) ? fail() : systemFileOps.open(path, flags, mode);
}
ssize_t faultyWrite(int fd, const void* bytes, size_t size) {
  // Short and zero writes are steps of their own but arrive through the same call, so the plan
  // decides which step is asked about. Asking for Step::write each time would never match those
  // two.
  Step step = faultStep == Step::shortWrite || faultStep == Step::zeroWrite ? faultStep
                                                                            : Step::write;
  if (!failNow(step)) return systemFileOps.write(fd, bytes, size);
  // Rounding up keeps at least one byte moving for a non-empty write, so even an endless run of
  // short writes finishes: 300 bytes, with the remainder offered each time, go as 150, 75, 38, 19,
  // 9, 5, 2, 1, 1.
  if (step == Step::shortWrite) return systemFileOps.write(fd, bytes, (size + 1) / 2);
  // Zero is not an error and errno stays untouched, so the writer must notice for itself that
  // nothing moves; the fault table expects -EIO from it.
  if (step == Step::zeroWrite) return 0;
  return fail();
}
int faultyFsync(int fd) { return failNow(Step::fsync) ? fail() : systemFileOps.fsync(fd); }
int faultyClose(int fd) {
  if (!failNow(Step::close)) return systemFileOps.close(fd);
  systemFileOps.close(fd);  // the descriptor is gone even when close reports an error
  // Comes after the real close, which could otherwise overwrite the planned errno.
  return fail();
}
int faultyRename(const char* from, const char* to) {
  return failNow(Step::rename) ? fail() : systemFileOps.rename(from, to);
}
int faultyFsyncDir(const char* dir) {
  return failNow(Step::fsyncDir) ? fail() : systemFileOps.fsyncDir(dir);
}

}  // namespace

FaultyFiles::FaultyFiles(Step step, int error, bool forever, int nth) {
  faultStep = step;
  faultErrno = error;
  faultForever = forever;
  faultNth = nth;
  calls = 0;
  // The entries are matched by position, so their order must follow the table's fields. unlink
  // stays real, which lets a failed save still clear away its temporary file.
  fileOps = {faultyOpen,   faultyWrite,          faultyFsync,   faultyClose,
             faultyRename, systemFileOps.unlink, faultyFsyncDir};
}

FaultyFiles::~FaultyFiles() {
  // Puts back the system table, not whatever was installed before, so these objects are not meant
  // to be nested.
  fileOps = systemFileOps;
  faultStep = Step::none;
}

// Sorted by byte value because readdir promises no order; capitals therefore come first, as in
// "Keyrix.Dat" before "keyrix.dat". A folder that cannot be opened gives an empty list.
std::vector<std::string> listFolder(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // Only the two fixed entries are dropped. Other names that begin with a dot stay in the
      // list, so a leftover hidden file would show.
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as no bytes, just like an empty one; listFolder tells the two
// apart.
fixtures::Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return fixtures::Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace datatest

namespace {

using datatest::FaultyFiles;
using datatest::listFolder;
using datatest::readBytes;
using datatest::Step;
using fixtures::Bytes;
using fixtures::bytesOf;
using Names = std::vector<std::string>;

TEST(FindResourceFile, WorkingDirectoryThenTheProgramsFolder) {
  fixtures::TempDir dir;
  char oldDir[PATH_MAX];
  ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // This test program is one file that is sure to be in its own folder.
  const std::string besideProgram = findResourceFile("QUILLKEY-TESTS");
  const std::string nowhere = findResourceFile("NOSUCH.GXL");
  // Written only after the first lookup, since a match in the working directory is taken before
  // the one beside the program.
  fixtures::writeFile(dir.file("Quillkey-Tests"), bytesOf("x"));
  const std::string here = findResourceFile("QUILLKEY-TESTS");
  // The working directory belongs to the whole process, so it is restored before the results are
  // checked and before the temporary folder goes away.
  ASSERT_EQ(chdir(oldDir), 0);
  EXPECT_EQ(besideProgram, std::string(QK_RUN_DIR) + "/quillkey-tests");
  EXPECT_EQ(nowhere, "");
  EXPECT_EQ(here, "Quillkey-Tests");
}

TEST(FolderOf, SplitsAtTheLastSlash) {
  EXPECT_EQ(folderOf("USER.DAT"), "");
  EXPECT_STREQ(baseNameOf("USER.DAT"), "USER.DAT");
  EXPECT_EQ(folderOf("/tmp/a/USER.DAT"), "/tmp/a");
  EXPECT_STREQ(baseNameOf("/tmp/a/USER.DAT"), "USER.DAT");
  // The root keeps its slash, where other folders lose theirs; joinPath in turn adds no second one
  // after "/".
  EXPECT_EQ(folderOf("/USER.DAT"), "/");
  EXPECT_EQ(joinPath("", "A"), "A");
  EXPECT_EQ(joinPath("/", "A"), "/A");
  EXPECT_EQ(joinPath("d", "A"), "d/A");
}

// The file replaced is the one the readers take, in its own spelling; other spellings are not
// the program's and stay; a link stays and the file it leads to is replaced.
TEST(WriteFileAtomic, ReplacesTheFileTheReadersTakeAndNothingElse) {
  fixtures::TempDir dir;
  fixtures::writeFile(dir.file("keyrix.dat"), bytesOf("old"));
  fixtures::writeFile(dir.file("Keyrix.Dat"), bytesOf("older"));
  fixtures::writeFile(dir.file("other"), bytesOf("kept"));
  chmod(dir.file("keyrix.dat").c_str(), 0600);
  chmod(dir.file("Keyrix.Dat").c_str(), 0600);
  // Neither file has the exact spelling asked for. This pins down which one the readers take
  // before the save is checked against it. The test needs a file system that tells case apart.
  ASSERT_EQ(findFileAnyCase(dir.path, "KEYRIX.DAT"), dir.file("Keyrix.Dat"));
  ASSERT_EQ(writeFileAtomic(dir.path, "KEYRIX.DAT", "new!", 4), 0);
  EXPECT_EQ(listFolder(dir.path), (Names {"Keyrix.Dat", "keyrix.dat", "other"}));
  EXPECT_EQ(readBytes(dir.file("Keyrix.Dat")), bytesOf("new!"));
  EXPECT_EQ(readBytes(dir.file("keyrix.dat")), bytesOf("old"));
  struct stat st;
  ASSERT_EQ(stat(dir.file("Keyrix.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // a private file stays private
  ASSERT_EQ(writeFileAtomic(dir.path, "NEW.DAT", "", 0), 0);
  EXPECT_EQ(readBytes(dir.file("NEW.DAT")), Bytes {});

  // Beside the written spelling, another one is not touched.
  fixtures::writeFile(dir.file("USER.DAT"), bytesOf("read"));
  fixtures::writeFile(dir.file("user.dat"), bytesOf("not read"));
  ASSERT_EQ(writeFileAtomic(dir.path, "USER.DAT", "saved", 5), 0);
  EXPECT_EQ(readBytes(dir.file("USER.DAT")), bytesOf("saved"));
  EXPECT_EQ(readBytes(dir.file("user.dat")), bytesOf("not read"));
}

TEST(WriteFileAtomic, ALinkIsFollowedAndStays) {
  fixtures::TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  fixtures::writeFile(dir.file("real/stats.bin"), bytesOf("old"));
  // The target is relative, so it is resolved from the link's own folder, not from the working
  // directory.
  ASSERT_EQ(symlink("real/stats.bin", dir.file("USER.DAT").c_str()), 0);
  ASSERT_EQ(writeFileAtomic(dir.path, "USER.DAT", "new", 3), 0);
  struct stat st;
  // lstat describes the link itself; stat would follow it and report a regular file.
  ASSERT_EQ(lstat(dir.file("USER.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readBytes(dir.file("real/stats.bin")), bytesOf("new"));
  EXPECT_EQ(listFolder(dir.path), (Names {"USER.DAT", "real"}));
  EXPECT_EQ(listFolder(dir.file("real")), (Names {"stats.bin"}));
  // A link that leads nowhere makes no file where it points: the link itself is replaced.
  ASSERT_EQ(symlink("../elsewhere/KEYRIX.DAT", dir.file("KEYRIX.DAT").c_str()), 0);
  ASSERT_EQ(writeFileAtomic(dir.path, "KEYRIX.DAT", "set", 3), 0);
  ASSERT_EQ(lstat(dir.file("KEYRIX.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/../elsewhere"));
}

struct Fault {
  const char* what;
  Step step;
  int error;
  bool forever;
  int expected;  // the result: 0 when the writer gets past the fault
};

TEST(WriteFileAtomic, AFailureLeavesTheOldFileWholeAndNoTemporaryFile) {
  const Fault faults[] = {
      {"open, disk full", Step::open, ENOSPC, false, -ENOSPC},
      {"open, read-only file system", Step::open, EROFS, true, -EROFS},
      {"write, disk full", Step::write, ENOSPC, false, -ENOSPC},
      {"write, I/O error for ever", Step::write, EIO, true, -EIO},
      {"write interrupted", Step::write, EINTR, false, 0},
      {"short write, then the rest", Step::shortWrite, 0, false, 0},
      {"short writes for ever", Step::shortWrite, 0, true, 0},
      {"write that takes nothing", Step::zeroWrite, 0, true, -EIO},
      {"fsync", Step::fsync, EIO, false, -EIO},
      {"close", Step::close, EIO, false, -EIO},
      {"rename", Step::rename, EXDEV, false, -EXDEV},
      {"rename for ever", Step::rename, EACCES, true, -EACCES},
  };
  const Bytes old = bytesOf("the learner's old statistics");
  // Longer than the old text and made of one repeated byte, so a partial or mixed file would equal
  // neither version.
  const Bytes next(300, 0xA5);
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    fixtures::TempDir dir;
    // The name on disk differs in case from the one saved, so each row also checks that the
    // existing spelling survives.
    fixtures::writeFile(dir.file("user.dat"), old);
    int rc;
    {
      // The inner block ends the fault before the checks below, so the later save runs on the real
      // operations.
      FaultyFiles faulty(f.step, f.error, f.forever);
      rc = writeFileAtomic(dir.path, "USER.DAT", next.data(), next.size());
      if (rc != 0 && f.forever) {
        // A lasting fault fails the next save as well, still without harm.
        EXPECT_EQ(writeFileAtomic(dir.path, "USER.DAT", next.data(), next.size()), rc);
      }
    }
    EXPECT_EQ(rc, f.expected);
    if (rc == 0) {
      EXPECT_EQ(listFolder(dir.path), (Names {"user.dat"}));
      EXPECT_EQ(readBytes(dir.file("user.dat")), next);
    } else {
      EXPECT_EQ(listFolder(dir.path), (Names {"user.dat"}));
      EXPECT_EQ(readBytes(dir.file("user.dat")), old);
      // Once the fault has passed, the same save goes through.
      EXPECT_EQ(writeFileAtomic(dir.path, "USER.DAT", next.data(), next.size()), 0);
      EXPECT_EQ(listFolder(dir.path), (Names {"user.dat"}));
      EXPECT_EQ(readBytes(dir.file("user.dat")), next);
    }
  }
}

// By the time the folder is synced the rename is done, so here an error does not mean that the old
// contents remain, unlike the failures in the table above.
TEST(WriteFileAtomic, AFailedFolderSyncIsReportedWithTheNewFileInPlace) {
  fixtures::TempDir dir;
  fixtures::writeFile(dir.file("VOLUME.DAT"), bytesOf("old"));
  FaultyFiles faulty(Step::fsyncDir, EIO);
  EXPECT_EQ(writeFileAtomic(dir.path, "VOLUME.DAT", "new", 3), -EIO);
  EXPECT_EQ(listFolder(dir.path), (Names {"VOLUME.DAT"}));
  EXPECT_EQ(readBytes(dir.file("VOLUME.DAT")), bytesOf("new"));
}

TEST(WriteFileAtomic, ATakenTemporaryNameIsPassedOver) {
  fixtures::TempDir dir;
  // EEXIST is what an exclusive create reports for a name already in use. The writer has to try
  // again, whereas ENOSPC from the same step is returned to the caller.
  FaultyFiles faulty(Step::open, EEXIST);
  EXPECT_EQ(writeFileAtomic(dir.path, "USER.DAT", "abc", 3), 0);
  EXPECT_EQ(listFolder(dir.path), (Names {"USER.DAT"}));
}

}  // namespace
