// SPDX-License-Identifier: GPL-3.0-or-later
// The rule for the small text files a learner's folder holds: a regular file within its limit,
// read whole; anything else refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kit/input_file.h"
#include "support/fixtures.h"

namespace {

TEST(KitInputFile, ReadInputTextTakesOnlyARegularFileWithinItsLimit) {
  fixtures::TempDir dir;
  fixtures::writeFile(dir.file("SMALL.INI"), fixtures::bytesOf("learner = Ann\n"));
  ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("ZERO").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", dir.file("DANGLING").c_str()), 0);
  struct Case {
    std::string name;
    size_t limit;
    bool read;
    int err;
  };
  const Case cases[] = {
      {"SMALL.INI", 1024, true, 0},  {"SMALL.INI", 14, true, 0}, {"SMALL.INI", 13, false, EFBIG},
      {"FIFO", 1024, false, EINVAL}, {"ZERO", 1024, false, EINVAL},
      {"DANGLING", 1024, false, ENOENT}, {"", 1024, false, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.limit));
    std::string text = "left over";
    errno = 0;
    EXPECT_EQ(readInputText(dir.file(c.name).c_str(), c.limit, text), c.read);
    if (c.read) {
      EXPECT_EQ(text, "learner = Ann\n");
    } else {
      EXPECT_EQ(errno, c.err);
      EXPECT_TRUE(text.empty());
    }
  }
}

}  // namespace
