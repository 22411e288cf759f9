// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule that picks a file among the spellings of its name on disk.
#include <gtest/gtest.h>

#include "kit/file_case.h"
#include "support/fixtures.h"

namespace {

using fixtures::bytesOf;

TEST(FindFileAnyCase, WrittenSpellingFirstThenExactThenAnyCase) {
  fixtures::TempDir dir;
  EXPECT_EQ(findFileAnyCase(dir.path, "keyrix.dat"), "");
  fixtures::writeFile(dir.file("KeyRix.Dat"), bytesOf("a"));
  fixtures::writeFile(dir.file("kEYRIX.DAT"), bytesOf("b"));
  EXPECT_EQ(findFileAnyCase(dir.path, "keyrix.dat"), dir.file("KeyRix.Dat"));  // lowest in order
  fixtures::writeFile(dir.file("keyrix.dat"), bytesOf("c"));
  EXPECT_EQ(findFileAnyCase(dir.path, "keyrix.dat"), dir.file("keyrix.dat"));
  fixtures::writeFile(dir.file("KEYRIX.DAT"), bytesOf("d"));
  EXPECT_EQ(findFileAnyCase(dir.path, "keyrix.dat"), dir.file("KEYRIX.DAT"));
  EXPECT_EQ(findFileAnyCase(dir.path + "/missing", "keyrix.dat"), "");
}

}  // namespace
