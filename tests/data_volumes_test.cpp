// SPDX-License-Identifier: GPL-3.0-or-later
// The volume catalogue: how many records fill the table, and when the default one is made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "data/volumes.h"
#include "kit/kit.h"
#include "support/file_faults.h"
#include "support/fixtures.h"

namespace {

using datatest::listFolder;
using datatest::readBytes;
using fixtures::Bytes;
using Names = std::vector<std::string>;

// The leading space belongs to the title and is compared along with the rest.
const char* const defaultTitle = " Interesting Places of Singapore";

// One 83-byte catalogue record. At most 81 bytes of the title are copied, so at least two zeros
// end it.
Bytes record(const std::string& title) {
  Bytes b(83, 0);
  std::memcpy(b.data(), title.data(), std::min<size_t>(title.size(), 81));
  return b;
}

// Titles count from 0, so the last of n records is "Volume n-1", which tells the table test
// exactly where reading stopped.
Bytes records(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) {
    Bytes r = record("Volume " + std::to_string(i));
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

Bytes defaultFile() { return record(defaultTitle); }

TEST(ReadVolumeCatalogue, RecordsFillTheTableUpToItsSize) {
  Bytes cut = records(2);
  Bytes third = record("Third volume");
  // Only 9 bytes of the third record follow two whole ones. After a complete first record, a
  // partial one still counts as a volume.
  cut.insert(cut.end(), third.begin(), third.begin() + 9);  // "Third vol"
  // With an empty first title the whole table becomes the default: the two good records behind it
  // are dropped, yet the file stays as it was.
  Bytes zeroFirst = records(3);
  std::memset(zeroFirst.data(), 0, 83);
  const struct {
    const char* what;
    Bytes bytes;
    int16_t volumes;
    const char* last;  // the title of the last volume
  } cases[] = {
      {"one record", records(1), 1, "Volume 0"},
      {"two records", records(2), 2, "Volume 1"},
      {"a cut last record", cut, 3, "Third vol"},
      {"53 records", records(53), 53, "Volume 52"},
      {"60 records", records(60), 53, "Volume 52"},
      {"a title of 60 characters", record(std::string(60, 'T')), 1,
       "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
      {"a title padded to 80", record("  Padded" + std::string(72, ' ')), 1, "  Padded"},
      {"no first title", zeroFirst, 1, defaultTitle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("volume.dat"), c.bytes);
    VolumeEntry table[volumeTableSize];
    // Filling the table with 'A' shows that the call itself empties the entries after the last
    // volume.
    std::memset(table, 0x41, sizeof(table));
    ASSERT_EQ(readVolumeCatalogue(dir.file("VOLUME.DAT").c_str(), table), 0);
    EXPECT_EQ(countVolumes(table), c.volumes);
    EXPECT_STREQ(table[c.volumes - 1].title, c.last);
    for (int i = c.volumes; i < volumeTableSize; ++i) {
      EXPECT_EQ(table[i].title[0], '\0') << i;
    }
    EXPECT_EQ(readBytes(dir.file("volume.dat")), c.bytes);  // the catalogue is only read
    EXPECT_EQ(listFolder(dir.path), (Names {"volume.dat"}));
  }
}

TEST(ReadVolumeCatalogue, AMissingOrTooShortFileBecomesTheDefault) {
  // -1 stands for no file at all, and 82 is one byte short of a record. Without a whole first
  // record the content is not used, and the default is written to disk.
  for (int size : {-1, 0, 50, 82}) {
    SCOPED_TRACE(size);
    fixtures::TempDir dir;
    if (size >= 0) fixtures::writeFile(dir.file("Volume.Dat"), Bytes(size, 'x'));
    VolumeEntry table[volumeTableSize];
    ASSERT_EQ(readVolumeCatalogue(dir.file("VOLUME.DAT").c_str(), table), 0);
    EXPECT_EQ(countVolumes(table), 1);
    EXPECT_STREQ(table[0].title, defaultTitle);
    // The file read is replaced in its own spelling.
    const std::string written = size >= 0 ? "Volume.Dat" : "VOLUME.DAT";
    EXPECT_EQ(listFolder(dir.path), (Names {written}));
    EXPECT_EQ(readBytes(dir.file(written)), defaultFile());
  }
}

TEST(ReadVolumeCatalogue, TheWorkingDirectoryFirstAndMadeThereOnlyWhenNowhere) {
  fixtures::TempDir dir;
  char oldDir[PATH_MAX];
  ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  VolumeEntry made[volumeTableSize], here[volumeTableSize];
  // The name exists nowhere, so the default catalogue must appear in the working directory, which
  // is the temporary folder here.
  const int16_t madeRc = readVolumeCatalogue("NOSUCHVO.DAT", made);
  fixtures::writeFile(dir.file("volume.dat"), records(4));
  const int16_t hereRc = readVolumeCatalogue("VOLUME.DAT", here);
  // The old directory is restored before any result is checked, because a failing ASSERT returns
  // at once and would leave later tests running in the temporary folder.
  ASSERT_EQ(chdir(oldDir), 0);

  EXPECT_EQ(madeRc, 0);
  EXPECT_STREQ(made[0].title, defaultTitle);
  EXPECT_EQ(readBytes(dir.file("NOSUCHVO.DAT")), defaultFile());
  EXPECT_EQ(hereRc, 0);
  EXPECT_EQ(countVolumes(here), 4);
}

TEST(ReadVolumeCatalogue, ACatalogueThatCannotBeMadeIsAReportedFailure) {
  fixtures::TempDir dir;
  // Fifty bytes are too few for a record, so the call has to write the default and meets the
  // failing rename.
  fixtures::writeFile(dir.file("VOLUME.DAT"), Bytes(50, 'x'));
  VolumeEntry table[volumeTableSize];
  setGraphicsMode(0);  // reports are printed lines
  testing::internal::CaptureStdout();
  int16_t rc;
  {
    datatest::FaultyFiles faulty(datatest::Step::rename, EIO, true);
    rc = readVolumeCatalogue(dir.file("VOLUME.DAT").c_str(), table);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, -1);
  EXPECT_NE(out.find("Error -6003 [tp20:"), std::string::npos) << out;
  // The short file survives unchanged, and the folder listing shows that no temporary file remains
  // beside it.
  EXPECT_EQ(readBytes(dir.file("VOLUME.DAT")), Bytes(50, 'x'));
  EXPECT_EQ(listFolder(dir.path), (Names {"VOLUME.DAT"}));
}

}  // namespace
