// SPDX-License-Identifier: GPL-3.0-or-later
// "USER.DAT": its layout, reading what there is, saving, and adding one exercise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "data/user_record.h"
#include "kit/kit.h"
#include "support/file_faults.h"
#include "support/fixtures.h"

namespace {

using datatest::readBytes;
using fixtures::Bytes;

// The expected offsets follow from the field sizes: the tag takes bytes 0 to 3, the aim 4 and 5,
// the 26 letter counts 6 to 109, the average 110 and 111, and the three totals 112 to 123. A field
// added or widened shifts all those after it and breaks files already saved.
TEST(UserRecordLayout, FieldByFieldLittleEndian) {
  UserRecord r {};
  // Four bytes take the terminating zero along, so the tag fills its whole field.
  std::memcpy(r.tag, "USR", 4);
  r.aimWpm = 0x1234;
  // Each letter gets a different low byte, so a count stored in the wrong slot shows. 'Z' has
  // index 25 and starts at 6 + 25 * 4 = 106, where its low byte is 25.
  for (int i = 0; i < 26; ++i) r.letterErrors[i] = 0x01020300u + static_cast<uint32_t>(i);
  // A negative value checks that the sign survives: -2 is 0xFFFE in 16 bits, stored as FE then FF.
  r.averageWpm = -2;
  r.totalSeconds = 0xA1A2A3A4u;
  r.totalKeys = 0xB1B2B3B4u;
  r.totalErrors = 0xC1C2C3C4u;
  uint8_t b[userRecordFileSize];
  encodeUserRecord(r, b);
  EXPECT_EQ(std::memcmp(b, "USR\0", 4), 0);
  EXPECT_EQ(b[4], 0x34);
  EXPECT_EQ(b[5], 0x12);
  EXPECT_EQ(b[6], 0x00);  // 'A'
  EXPECT_EQ(b[9], 0x01);
  EXPECT_EQ(b[106], 25);  // 'Z'
  EXPECT_EQ(b[110], 0xFE);
  EXPECT_EQ(b[111], 0xFF);
  EXPECT_EQ(b[112], 0xA4);
  EXPECT_EQ(b[115], 0xA1);
  EXPECT_EQ(b[116], 0xB4);
  EXPECT_EQ(b[123], 0xC1);
  UserRecord back {};
  decodeUserRecord(b, userRecordFileSize, back);
  uint8_t again[userRecordFileSize];
  // The round trip is compared as encoded bytes, not as structs, so padding inside UserRecord
  // cannot affect the result.
  encodeUserRecord(back, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof(b)), 0);
  EXPECT_EQ(back.averageWpm, -2);
}

TEST(ReadUserRecord, MissingShortAndLowAimFiles) {
  // Builds a file of the given size, which must be at least 6. The filler of ones makes every
  // 32-bit field that is read whole 0x01010101, and the tag "XYZ" shows that a foreign tag does
  // not stop the read.
  auto withAim = [](uint16_t aim, size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), "XYZ", 4);
    b[4] = static_cast<uint8_t>(aim);
    b[5] = static_cast<uint8_t>(aim >> 8);
    for (size_t i = 6; i < size; ++i) b[i] = 1;
    return b;
  };
  // An aim below 15 is raised to 15, so 7 becomes 15 while 40 stays. The 10-byte file ends right
  // after the first letter count (6 + 4), so that count is read and everything later must be zero.
  const struct {
    const char* what;
    bool present;
    Bytes bytes;
    uint16_t aim;
    uint32_t firstLetter, secondLetter, totalErrors;
  } cases[] = {
      {"no file", false, {}, 15, 0, 0, 0},
      {"empty file", true, {}, 15, 0, 0, 0},
      {"aim 7", true, withAim(7, 124), 15, 0x01010101u, 0x01010101u, 0x01010101u},
      {"aim 40", true, withAim(40, 124), 40, 0x01010101u, 0x01010101u, 0x01010101u},
      {"10 bytes", true, withAim(40, 10), 40, 0x01010101u, 0, 0},
      {"longer than a record", true, withAim(40, 200), 40, 0x01010101u, 0x01010101u,
       0x01010101u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    // The file is written in lower case and read in upper case, so the lookup has to ignore case.
    if (c.present) fixtures::writeFile(dir.file("user.dat"), c.bytes);
    // Garbage in the global record proves that the zeros expected for absent fields are set by the
    // read and are not left from an earlier case.
    std::memset(&userRecord, 0x77, sizeof(userRecord));
    EXPECT_EQ(readUserRecord(dir.file("USER.DAT").c_str()), 0);
    EXPECT_TRUE(userRecordReadable);
    EXPECT_EQ(userRecord.aimWpm, c.aim);
    EXPECT_EQ(userRecord.letterErrors[0], c.firstLetter);
    EXPECT_EQ(userRecord.letterErrors[1], c.secondLetter);
    EXPECT_EQ(userRecord.totalErrors, c.totalErrors);
    if (!c.present) {
      EXPECT_EQ(datatest::listFolder(dir.path).size(), 0u);  // reading makes none
    }
  }
}

// A "USER.DAT" that is there but cannot be read (a directory, a FIFO that would block the
// open for ever) is reported and ends the start, so the learner can put it right before a
// run's results are lost; a missing one is a first start.
TEST(ReadUserRecord, AFileThatCannotBeReadIsReported) {
  for (const char* kind : {"directory", "fifo"}) {
    SCOPED_TRACE(kind);
    fixtures::TempDir dir;
    if (std::string(kind) == "fifo")
      ASSERT_EQ(mkfifo(dir.file("USER.DAT").c_str(), 0644), 0);
    else
      ASSERT_EQ(mkdir(dir.file("USER.DAT").c_str(), 0755), 0);
    int16_t rc = 0;
    const std::string out =
        datatest::capture(rc, [&] { return readUserRecord(dir.file("USER.DAT").c_str()); });
    EXPECT_EQ(rc, -1);
    EXPECT_NE(out.find("Error -6003 [tp20:"), std::string::npos) << out;
    EXPECT_FALSE(userRecordReadable);
  }
  fixtures::TempDir dir;
  // The loop left userRecordReadable false. A missing file must set it to true again, so the flag
  // describes the latest read and does not stick after a failure.
  EXPECT_EQ(readUserRecord(dir.file("OTHER.DAT").c_str()), 0);
  EXPECT_TRUE(userRecordReadable);
  EXPECT_EQ(userRecord.aimWpm, 15);
}

TEST(WriteUserRecord, TagsAndWritesAWholeRecordOverTheFileRead) {
  fixtures::TempDir dir;
  // Ten bytes: the tag "ABC", an aim of 40 and a first letter count of 3. The save must replace
  // the tag, keep both values and extend the file to 124 bytes.
  fixtures::writeFile(dir.file("user.dat"), Bytes {'A', 'B', 'C', 0, 40, 0, 3, 0, 0, 0});
  ASSERT_EQ(readUserRecord(dir.file("USER.DAT").c_str()), 0);
  EXPECT_EQ(userRecord.letterErrors[0], 3u);
  ASSERT_EQ(writeUserRecord(dir.file("USER.DAT").c_str()), 0);
  EXPECT_EQ(datatest::listFolder(dir.path), std::vector<std::string> {"user.dat"});
  Bytes b = readBytes(dir.file("user.dat"));
  ASSERT_EQ(b.size(), 124u);
  Bytes expected(124, 0);
  // The length is given because the text holds zero bytes: "USR" and its zero, 0x28 (40) and 0 for
  // the aim, then 3 as the low byte of the first count.
  std::memcpy(expected.data(), "USR\0\x28\0\x03", 7);
  EXPECT_EQ(b, expected);
}

TEST(WriteUserRecord, AFailedSaveIsReportedAndKeepsTheOldFile) {
  fixtures::TempDir dir;
  // Filled with nines, the old file differs from the zeroed record being saved, so even a partial
  // overwrite would show.
  const Bytes old(124, 9);
  fixtures::writeFile(dir.file("USER.DAT"), old);
  userRecord = UserRecord {};
  setGraphicsMode(0);  // reports are printed lines
  testing::internal::CaptureStdout();
  int16_t rc;
  {
    // The fault lives only in this block, so the checks below read the folder with normal file
    // calls.
    datatest::FaultyFiles faulty(datatest::Step::write, ENOSPC);
    rc = writeUserRecord(dir.file("USER.DAT").c_str());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, -1);
  EXPECT_NE(out.find("Error -6003 [tp20:"), std::string::npos) << out;
  EXPECT_EQ(readBytes(dir.file("USER.DAT")), old);
  // A single entry means the failed save left no temporary file behind.
  EXPECT_EQ(datatest::listFolder(dir.path).size(), 1u);
}

TEST(AccumulateExercise, AddsTheExerciseAndRaisesTheAim) {
  struct Case {
    const char* what;
    uint16_t aim;
    int16_t average;
    uint32_t seconds, keys, errors;      // totals before
    uint32_t elapsed, keyCount, errorCount;
    uint16_t speed;
    uint16_t aimAfter;
    int16_t averageAfter;
  };
  // The average comes from the new totals: (1000 - 40) / 5 = 192 words in 300 s, or 38 WPM. It
  // keeps its old value when no time has passed or errors reach the keys, and stops at 32767. The
  // aim becomes speed + 2 only when the speed is above it, so 32 against 30 gives 34, and it stops
  // at 65535 instead of wrapping.
  const Case cases[] = {
      {"1000 keys, 40 errors, 300 s", 15, 0, 0, 0, 0, 300, 1000, 40, 38, 40, 38},
      {"onto earlier totals", 40, 5, 300, 1000, 40, 300, 1000, 40, 38, 40, 38},
      {"speed above the aim", 30, 0, 0, 0, 0, 60, 200, 0, 32, 34, 40},
      {"speed equal to the aim", 30, 0, 0, 0, 0, 60, 200, 0, 30, 30, 40},
      {"speed one above", 30, 0, 0, 0, 0, 60, 200, 0, 31, 33, 40},
      {"remainder of the words dropped", 15, 0, 0, 0, 0, 60, 9, 0, 0, 15, 1},
      {"keys equal to errors", 15, 7, 0, 0, 0, 60, 50, 50, 0, 15, 7},
      {"more errors than keys", 15, 7, 0, 0, 0, 60, 10, 30, 0, 15, 7},
      {"no time", 15, 7, 0, 0, 0, 0, 100, 0, 0, 15, 7},
      {"a speed at the top", 40, 0, 0, 0, 0, 1, 0, 0, 65535, 65535, 0},
      {"an average beyond 16 bits", 15, 0, 0, 0, 0, 1, 4000000, 0, 0, 15, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord r {};
    r.aimWpm = c.aim;
    r.averageWpm = c.average;
    r.totalSeconds = c.seconds;
    r.totalKeys = c.keys;
    r.totalErrors = c.errors;
    r.letterErrors[4] = 2;
    UserRecord tallies {};
    tallies.letterErrors[4] = 3;
    tallies.letterErrors[25] = 1;
    tallies.aimWpm = 999;  // only the letter tallies count
    tallies.totalKeys = 999;
    // The values are matched by position: elapsed time, speed, errors, then keys. The table above
    // lists them in another order.
    ExerciseCounters counters {c.elapsed, c.speed, c.errorCount, c.keyCount};
    accumulateExercise(r, tallies, counters);
    EXPECT_EQ(r.aimWpm, c.aimAfter);
    EXPECT_EQ(r.averageWpm, c.averageAfter);
    // The totals grow in every case, even where the average is left alone.
    EXPECT_EQ(r.totalSeconds, c.seconds + c.elapsed);
    EXPECT_EQ(r.totalKeys, c.keys + c.keyCount);
    EXPECT_EQ(r.totalErrors, c.errors + c.errorCount);
    EXPECT_EQ(r.letterErrors[4], 5u);
    EXPECT_EQ(r.letterErrors[25], 1u);
    EXPECT_EQ(r.letterErrors[0], 0u);
  }
}

}  // namespace
