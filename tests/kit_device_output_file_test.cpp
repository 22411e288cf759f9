// SPDX-License-Identifier: GPL-3.0-or-later
// Output files of the tools: what each kind of name is turned into, temporary names that a
// planted link cannot redirect, and write faults that name the system's reason and leave the
// old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "kit/device/output_file.h"
#include "kit/device/png_writer.h"
#include "support/child.h"
#include "support/fixtures.h"

namespace {

using fixtures::TempDir;
namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> namesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename());
  return names;
}

int16_t writeText(const std::string& path, const std::string& text, std::string* error) {
  return writeWholeOutputFile(path, text.data(), text.size(), error);
}

// Device nodes of our own (null is 1,3, full is 1,7): a tool that wrongly replaced a device
// by a file would damage only this folder, not the system's /dev.
bool makeCharDevice(const std::string& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

using ShellRun = support::ChildRun;

// A shell command in dir; its standard error is collected.
ShellRun shell(const TempDir& dir, const std::string& command) {
  return support::runCommand(command, dir.path);
}

TEST(ToolsOutput, EachKindOfNameIsReplacedWrittenIntoOrRefused) {
  TempDir dir;
  std::string error;
  // A new file and a regular file: whole, and no temporary file left.
  ASSERT_EQ(writeText(dir.file("new.txt"), "one", &error), 0) << error;
  ASSERT_EQ(writeText(dir.file("new.txt"), "two", &error), 0) << error;
  EXPECT_EQ(slurp(dir.file("new.txt")), "two");

  // A link: the file it leads to is replaced, the link stays a link.
  fs::create_directories(dir.file("real"));
  ASSERT_EQ(writeText(dir.file("real/target.txt"), "old", &error), 0);
  fs::create_symlink("real/target.txt", dir.file("link.txt"));
  ASSERT_EQ(writeText(dir.file("link.txt"), "through", &error), 0) << error;
  EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(slurp(dir.file("real/target.txt")), "through");

  // A FIFO is written into and stays a FIFO.
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = slurp(dir.file("pipe")); });
  EXPECT_EQ(writeText(dir.file("pipe"), "piped", &error), 0) << error;
  reader.join();
  EXPECT_EQ(received, "piped");
  EXPECT_TRUE(fs::is_fifo(dir.file("pipe")));

  // A character device too: a null device takes it, a full one says why it does not.
  ASSERT_TRUE(makeCharDevice(dir.file("null"), 3) && makeCharDevice(dir.file("full"), 7));
  EXPECT_EQ(writeText(dir.file("null"), "gone", &error), 0) << error;
  EXPECT_EQ(writeText(dir.file("full"), "x", &error), -1);
  EXPECT_EQ(error, dir.file("full") + ": No space left on device");
  struct stat st {};
  ASSERT_EQ(::lstat(dir.file("full").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A descriptor of this process named through /dev/fd: written into.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(writeText("/dev/fd/" + std::to_string(ends[1]), "fd", &error), 0) << error;
  ::close(ends[1]);
  char got[8] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 2);
  EXPECT_STREQ(got, "fd");
  ::close(ends[0]);

  // Refused, with nothing created: a directory, a link to nothing, a block device.
  fs::create_directories(dir.file("folder"));
  fs::create_symlink("nowhere/file", dir.file("dangling"));
  const std::set<std::string> before = namesIn(dir);
  EXPECT_EQ(writeText(dir.file("folder"), "x", &error), -1);
  EXPECT_EQ(error, dir.file("folder") + ": Is a directory");
  EXPECT_EQ(writeText(dir.file("dangling"), "x", &error), -1);
  EXPECT_EQ(error, dir.file("dangling") + ": a symbolic link to nothing (not followed)");
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
  EXPECT_EQ(namesIn(dir), before);
  if (::mknod(dir.file("disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) {
    EXPECT_EQ(writeText(dir.file("disk"), "x", &error), -1);
    EXPECT_EQ(error, dir.file("disk") + ": a block device, not written");
    ASSERT_EQ(::lstat(dir.file("disk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
  }
}

// Temporary names are created exclusively: whatever is planted under a name, the tool never
// opens it, and a discarded write leaves the old file and nothing else.
TEST(ToolsOutput, TemporaryFilesAreCreatedExclusively) {
  TempDir dir;
  std::string error;
  ASSERT_EQ(writeText(dir.file("victim"), "keep me", &error), 0);
  ASSERT_EQ(writeText(dir.file("out.txt"), "old", &error), 0);
  OutputFile out;
  ASSERT_EQ(openOutputFile(dir.file("out.txt"), &out, &error), 0) << error;
  ASSERT_FALSE(out.temp.empty());
  EXPECT_EQ(fs::path(out.temp).parent_path(), fs::path(dir.path));
  struct stat st {};
  ASSERT_EQ(::lstat(out.temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(writeOutputFile(&out, "new", 3));
  discardOutputFile(&out);
  EXPECT_EQ(slurp(dir.file("out.txt")), "old");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"out.txt", "victim"}));

  // Links planted under the names the tools used to take: this process's ".tmp<pid>" and
  // the snapshot writer's ".part".
  const std::string pid = std::to_string(getpid());
  fs::create_symlink("victim", dir.file("out.txt.tmp" + pid));
  fs::create_symlink("victim", dir.file("shot.png.part"));
  ASSERT_EQ(writeText(dir.file("out.txt"), "new", &error), 0) << error;
  uint8_t pixels[4] = {1, 2, 3, 0}, palette[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  ASSERT_EQ(writeIndexedPng(dir.file("shot.png"), pixels, 2, 2, 2, palette, 4, &error), 0)
      << error;
  EXPECT_EQ(slurp(dir.file("victim")), "keep me");
  EXPECT_EQ(slurp(dir.file("out.txt")), "new");
  IndexedPng png;
  ASSERT_EQ(readIndexedPng(dir.file("shot.png"), &png, &error), 0) << error;
  EXPECT_EQ(png.at(1, 0), 2);
  EXPECT_TRUE(fs::is_symlink(dir.file("out.txt.tmp" + pid)));
}

// quillkey-pack with the same traps, as a user runs it: the shell's pid is the tool's after
// exec, so the planted link has the very name the tool used to write through.
TEST(ToolsOutput, PackWritesNeitherThroughPlantedLinksNorHalfFiles) {
  TempDir dir;
  std::string error;
  ASSERT_EQ(writeText(dir.file("victim"), "keep me", &error), 0);
  ShellRun planted = shell(dir, "sh -c 'ln -s victim VOL.DAT.tmp$$ && exec \"" QK_PACK_PATH
                           "\" volumes VOL.DAT Title'");
  EXPECT_EQ(planted.status, 0) << planted.err;
  EXPECT_EQ(slurp(dir.file("victim")), "keep me");
  EXPECT_EQ(fs::file_size(dir.file("VOL.DAT")), 83u);

  // A file size limit makes the write fail part way (EFBIG): the old file stays whole, the
  // reason is named, and no temporary file is left.
  std::string big(200000, 'b');
  fixtures::writeFile(dir.file("BIG.BIN"), fixtures::bytesOf(big));
  ASSERT_EQ(shell(dir, "'" QK_PACK_PATH "' library L.GXL BIG.BIN").status, 0);
  ASSERT_EQ(writeText(dir.file("copy.bin"), "old copy", &error), 0);
  const std::set<std::string> before = namesIn(dir);
  ShellRun limited = shell(dir, "trap '' XFSZ; ulimit -f 64; '" QK_PACK_PATH
                           "' extract L.GXL BIG.BIN copy.bin");
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "quillkey-pack: copy.bin: File too large\n");
  EXPECT_EQ(slurp(dir.file("copy.bin")), "old copy");
  EXPECT_EQ(namesIn(dir), before);

  // A full disk, through a device: the reason is named.
  ASSERT_TRUE(makeCharDevice(dir.file("full"), 7));
  ShellRun full = shell(dir, "'" QK_PACK_PATH "' extract L.GXL BIG.BIN full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "quillkey-pack: full: No space left on device\n");

  // Standard output (/dev/stdout, or as here its /proc name) is written into as the shell
  // opened it: appended to after ">>".
  ASSERT_EQ(writeText(dir.file("log"), "log:", &error), 0);
  ShellRun appended =
      shell(dir, "'" QK_PACK_PATH "' extract L.GXL BIG.BIN /proc/self/fd/1 >>log");
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_TRUE(slurp(dir.file("log")) == "log:" + big);
  ShellRun piped =
      shell(dir, "'" QK_PACK_PATH "' extract L.GXL BIG.BIN /proc/self/fd/1 | wc -c >count");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(std::atol(slurp(dir.file("count")).c_str()), static_cast<long>(big.size()));
}

}  // namespace
