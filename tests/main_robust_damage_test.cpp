// SPDX-License-Identifier: GPL-3.0-or-later
// A short run of scripts/damage-content.py over the libraries of this build: each library
// member the program reads, damaged at random, ends in an error box and a clean end (status
// 1) or does no harm (0); never a crash, a sanitizer report or a program that does not end.
// The full run of thousands is the script's own (see the README).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(RobustDamage, DamagedLibrariesEndCleanly) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3 here";
  if (!std::filesystem::exists(std::string(QK_RUN_DIR) + "/LESSON.GXL"))
    GTEST_SKIP() << "the content is not built";
  const std::string command = std::string("python3 '") + QK_SOURCE_DIR +
                              "/scripts/damage-content.py' -b '" + QK_RUN_DIR +
                              "' -n 60 -j 4 -s 7001";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
