// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its bytes, what a damaged file reads as, and saving.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "data/settings.h"
#include "kit/kit.h"
#include "support/file_faults.h"
#include "support/fixtures.h"

namespace {

using datatest::capture;

using datatest::listFolder;
using datatest::readBytes;
using fixtures::Bytes;
using Names = std::vector<std::string>;

// STREQ on reserved needs a zero byte right after the twelve blanks, because the blanks fill the
// field completely.
void expectDefaults(const Settings& s) {
  EXPECT_EQ(s.videoMode, 37);
  EXPECT_EQ(s.showIntro, 1);
  EXPECT_EQ(s.typeMode, 1);
  EXPECT_STREQ(s.typingFont, "FONT011.GFT");
  EXPECT_STREQ(s.reserved, "            ");
  EXPECT_STREQ(s.practiceLibrary, "PRAC000.GXL");
  EXPECT_STREQ(s.photoLibrary, "PHOTO000");
}

// A record's file bytes made by hand: the flags plain, each name shifted up to its terminator.
Bytes fileBytes(uint8_t mode, uint8_t intro, uint8_t type, const char* font,
                const char* reserved, const char* practice, const char* photo) {
  // 55 bytes are three flags and four fields of 13, so the names start at offsets 3, 16, 29 and
  // 42. Starting from zeros gives each short name its terminator and the unused bytes behind it.
  Bytes b(55, 0);
  b[0] = mode, b[1] = intro, b[2] = type;
  size_t at = 3;
  for (const char* name : {font, reserved, practice, photo}) {
    // A name of 13 characters fills its field and leaves no zero, which is how the damaged records
    // below are built. "FONT011.GFT" has 11, so it takes bytes 3 to 13, and 14 and 15 stay zero.
    for (size_t i = 0; i < 13 && name[i] != '\0'; ++i) {
      b[at + i] = static_cast<uint8_t>(static_cast<uint8_t>(name[i]) + nameShift);
    }
    // The step is the full field width however short the name was; an empty name still moves on by
    // 13.
    at += 13;
  }
  return b;
}


// A zero ends a name in the file, so a character that shifted to zero would cut the name short
// when read back. Each printable code is shifted alone, checked, then shifted back to prove that
// nothing is lost.
TEST(NameShift, NoPrintableCharacterBecomesATerminator) {
  for (int c = 32; c <= 126; ++c) {
    char field[2] = {static_cast<char>(c), 0};
    encodeName(field, 1);
    EXPECT_NE(field[0], 0) << c;
    decodeName(field, 1);
    EXPECT_EQ(field[0], c);
  }
}

TEST(ReadSettings, NoFileGivesTheDefaultsAndMakesNone) {
  fixtures::TempDir dir;
  Settings s;
  // The record is filled with a pattern first, so a field that readSettings left untouched would
  // fail the comparison instead of passing by luck.
  std::memset(&s, 0x55, sizeof(s));
  EXPECT_EQ(readSettings(dir.file("keyrix.dat").c_str(), s), 0);
  expectDefaults(s);
  // A missing file still counts as readable; the flag goes false only for a file that is there but
  // cannot be read, as tested further down.
  EXPECT_TRUE(settingsReadable);
  EXPECT_EQ(listFolder(dir.path).size(), 0u);
}

TEST(Settings, RoundTripShiftsTheNamesOnly) {
  fixtures::TempDir dir;
  const struct {
    uint8_t mode, intro, type;
    const char* font;
    const char* reserved;
  } cases[] = {
      {37, 1, 1, "FONT011.GFT", "            "},
      {18, 0, 0, "", "anything 12!"},  // the system font: a zero byte at offset 3
      {99, 1, 0, "FONT019.GFT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    // Zeroing the whole record matters twice: short names get their terminators, and the memcmp
    // below compares no undefined bytes.
    Settings s {};
    s.videoMode = c.mode, s.showIntro = c.intro, s.typeMode = c.type;
    std::strcpy(s.typingFont, c.font);
    std::memcpy(s.reserved, c.reserved, std::strlen(c.reserved));  // 12 bytes, no terminator
    std::strcpy(s.practiceLibrary, "PRAC001.GXL");
    std::strcpy(s.photoLibrary, "PHOTO001");
    // The copy shows whether saving shifted the names in the caller's record instead of in a
    // separate buffer.
    const Settings before = s;
    ASSERT_EQ(writeSettings(dir.file("KEYRIX.DAT").c_str(), s), 0);
    const Bytes first = readBytes(dir.file("KEYRIX.DAT"));
    // The expected bytes come from fileBytes and not from encodeSettings, so a mistake made alike
    // in encoding and decoding cannot cancel itself out here.
    EXPECT_EQ(first, fileBytes(c.mode, c.intro, c.type, c.font, c.reserved, "PRAC001.GXL",
                               "PHOTO001"));
    EXPECT_EQ(std::memcmp(&s, &before, sizeof(s)), 0);  // the record itself stays plain
    // A second save (a close during the exit path) writes the same bytes.
    ASSERT_EQ(writeSettings(dir.file("KEYRIX.DAT").c_str(), s), 0);
    // Had the first save left shifted names in the record, this one would shift them a second time
    // and the bytes would differ.
    EXPECT_EQ(readBytes(dir.file("KEYRIX.DAT")), first);

    Settings back;
    std::memset(&back, 0x55, sizeof(back));
    // The file was saved as KEYRIX.DAT and is asked for in small letters, so on a case-sensitive
    // file system this also covers the search by name in another case.
    ASSERT_EQ(readSettings(dir.file("keyrix.dat").c_str(), back), 0);
    EXPECT_EQ(back.videoMode, c.mode);
    EXPECT_EQ(back.showIntro, c.intro);
    EXPECT_EQ(back.typeMode, c.type);
    EXPECT_STREQ(back.typingFont, c.font);
    EXPECT_STREQ(back.reserved, c.reserved);
    EXPECT_STREQ(back.practiceLibrary, "PRAC001.GXL");
    EXPECT_STREQ(back.photoLibrary, "PHOTO001");
  }
  // One entry means that the saves left no temporary file behind and that reading made no second
  // copy under the other spelling.
  EXPECT_EQ(listFolder(dir.path), (Names {"KEYRIX.DAT"}));
}

TEST(Settings, BytesAfterATerminatorAreWrittenAsTheyAreAndIgnored) {
  Settings s;
  setDefaultSettings(s);
  // The length is given because the text has a zero inside. The field begins at offset 16 of the
  // file, so 'A' lands at 16, the zero at 18 and 'x' at 19, where it must appear unshifted.
  std::memcpy(s.reserved, "AB\0xyz", 6);
  uint8_t b[55];
  encodeSettings(s, b);
  EXPECT_EQ(b[16], 'A' + nameShift);
  EXPECT_EQ(b[18], 0);
  EXPECT_EQ(b[19], 'x');
  Settings back;
  ASSERT_EQ(decodeSettings(b, sizeof(b), back), 0);
  EXPECT_STREQ(back.reserved, "AB");
}

// A flag other than 0 or 1 becomes 1, and a refused font becomes FONT011.GFT, while an empty font
// name is accepted. The two library names stand or fall together: with "/etc/passwd" as practice
// library, the valid PHOTO002 is dropped as well and both defaults are used. The reserved field is
// not checked as a name; thirteen characters are just cut to twelve. None of this is a failure, so
// the result stays 0.
TEST(ReadSettings, ValuesThatWouldBreakEveryStartAreTakenAsAbsent) {
  const char* x13 = "XXXXXXXXXXXXX";  // thirteen characters: no terminator in the field
  const struct {
    const char* what;
    Bytes bytes;
    uint8_t intro, type;
    const char* font;
    const char* reserved;
    const char* practice;
    const char* photo;
  } cases[] = {
      {"flags 7", fileBytes(37, 7, 7, "FONT012.GFT", "", "PRAC002.GXL", "PHOTO002"), 1, 1,
       "FONT012.GFT", "", "PRAC002.GXL", "PHOTO002"},
      {"flags 0 and 255", fileBytes(37, 0, 255, "FONT010.GFT", "", "PRAC002.GXL", "PHOTO002"), 0,
       1, "FONT010.GFT", "", "PRAC002.GXL", "PHOTO002"},
      {"no terminators", fileBytes(37, 1, 0, x13, x13, x13, x13), 1, 0, "FONT011.GFT",
       "XXXXXXXXXXXX", "PRAC000.GXL", "PHOTO000"},
      {"font 20", fileBytes(37, 1, 1, "FONT020.GFT", "", "PRAC002.GXL", "PHOTO002"), 1, 1,
       "FONT011.GFT", "", "PRAC002.GXL", "PHOTO002"},
      {"font 9", fileBytes(37, 1, 1, "FONT009.GFT", "", "PRAC002.GXL", "PHOTO002"), 1, 1,
       "FONT011.GFT", "", "PRAC002.GXL", "PHOTO002"},
      {"font in lower case", fileBytes(37, 1, 1, "font012.gft", "", "PRAC002.GXL", "PHOTO002"),
       1, 1, "FONT011.GFT", "", "PRAC002.GXL", "PHOTO002"},
      {"font elsewhere", fileBytes(37, 1, 1, "../FONT0.GFT", "", "PRAC002.GXL", "PHOTO002"), 1,
       1, "FONT011.GFT", "", "PRAC002.GXL", "PHOTO002"},
      {"practice in a folder", fileBytes(37, 1, 1, "", "", "/etc/passwd", "PHOTO002"), 1, 1, "",
       "", "PRAC000.GXL", "PHOTO000"},
      {"practice ..", fileBytes(37, 1, 1, "", "", "..", "PHOTO002"), 1, 1, "", "",
       "PRAC000.GXL", "PHOTO000"},
      {"practice stem of 9", fileBytes(37, 1, 1, "", "", "PRACTICE1.GX", "PHOTO002"), 1, 1, "",
       "", "PRAC000.GXL", "PHOTO000"},
      {"practice extension of 4", fileBytes(37, 1, 1, "", "", "PRAC002.GXLL", "PHOTO002"), 1, 1,
       "", "", "PRAC000.GXL", "PHOTO000"},
      {"practice empty", fileBytes(37, 1, 1, "", "", "", "PHOTO002"), 1, 1, "", "",
       "PRAC000.GXL", "PHOTO000"},
      {"practice with a blank", fileBytes(37, 1, 1, "", "", "PRAC 02.GXL", "PHOTO002"), 1, 1, "",
       "", "PRAC000.GXL", "PHOTO000"},
      {"photo with an extension", fileBytes(37, 1, 1, "", "", "PRAC002.GXL", "PHOTO002.VGA"), 1,
       1, "", "", "PRAC000.GXL", "PHOTO000"},
      {"photo in a folder", fileBytes(37, 1, 1, "", "", "PRAC002.GXL", "../PHOTO"), 1, 1, "", "",
       "PRAC000.GXL", "PHOTO000"},
      {"names of our own that fit", fileBytes(37, 1, 1, "", "", "MY_LIB.X", "PICS"), 1, 1, "", "",
       "MY_LIB.X", "PICS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps the file of the case before from being found.
    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("keyrix.dat"), c.bytes);
    Settings s;
    ASSERT_EQ(readSettings(dir.file("keyrix.dat").c_str(), s), 0);
    EXPECT_EQ(s.videoMode, 37);
    EXPECT_EQ(s.showIntro, c.intro);
    EXPECT_EQ(s.typeMode, c.type);
    EXPECT_STREQ(s.typingFont, c.font);
    EXPECT_STREQ(s.reserved, c.reserved);
    EXPECT_STREQ(s.practiceLibrary, c.practice);
    EXPECT_STREQ(s.photoLibrary, c.photo);
  }
}

TEST(ReadSettings, AShortFileIsAReportedFailure) {
  // 54 is one byte less than a full record. Size 0 shows that an empty file is not treated like a
  // missing one, which would give the defaults and 0.
  for (size_t size : {size_t {0}, size_t {20}, size_t {54}}) {
    SCOPED_TRACE(size);
    fixtures::TempDir dir;
    Bytes b = fileBytes(37, 1, 1, "FONT011.GFT", "", "PRAC000.GXL", "PHOTO000");
    b.resize(size);
    fixtures::writeFile(dir.file("KEYRIX.DAT"), b);
    Settings s;
    int16_t rc = 0;
    std::string out = capture(rc, [&] { return readSettings(dir.file("keyrix.dat").c_str(), s); });
    EXPECT_EQ(rc, -1);
    EXPECT_NE(out.find("Error -6001 [tp20:"), std::string::npos) << out;
    // The short file must be left as it was, not replaced by a record of defaults.
    EXPECT_EQ(readBytes(dir.file("KEYRIX.DAT")), b);
  }
}

// A file there that cannot be read (a directory, a FIFO that would block the open for ever,
// a file without read permission) is reported and ends the start; a missing one is a first
// start.
TEST(ReadSettings, AFileThatCannotBeReadIsReported) {
  for (const char* kind : {"directory", "fifo"}) {
    SCOPED_TRACE(kind);
    fixtures::TempDir dir;
    if (std::string(kind) == "fifo")
      ASSERT_EQ(mkfifo(dir.file("KEYRIX.DAT").c_str(), 0644), 0);
    else
      ASSERT_EQ(mkdir(dir.file("KEYRIX.DAT").c_str(), 0755), 0);
    Settings s;
    int16_t rc = 0;
    std::string out = capture(rc, [&] { return readSettings(dir.file("keyrix.dat").c_str(), s); });
    EXPECT_EQ(rc, -1);
    EXPECT_NE(out.find("Error -6001 [tp20:"), std::string::npos) << out;
    // The return value tells only this caller; the flag keeps the failure known to other code
    // after the call.
    EXPECT_FALSE(settingsReadable);
  }
  // The loop ends with settingsReadable false, so this part also proves that a later call with a
  // missing file sets it to true again.
  fixtures::TempDir dir;
  Settings s;
  EXPECT_EQ(readSettings(dir.file("OTHER.DAT").c_str(), s), 0);
  EXPECT_TRUE(settingsReadable);
}

// Small letters are asked for and both files exist, yet mode 30 from KEYRIX.DAT wins over 20 from
// keyrix.dat. Otherwise a save, which goes to the capitals, would be hidden at the next start by
// the older file. The test needs a file system that tells the two names apart.
TEST(ReadSettings, TheWrittenSpellingIsReadFirst) {
  fixtures::TempDir dir;
  fixtures::writeFile(dir.file("keyrix.dat"),
                      fileBytes(20, 1, 1, "", "", "PRAC000.GXL", "PHOTO000"));
  fixtures::writeFile(dir.file("KEYRIX.DAT"),
                      fileBytes(30, 1, 1, "", "", "PRAC000.GXL", "PHOTO000"));
  Settings s;
  ASSERT_EQ(readSettings(dir.file("keyrix.dat").c_str(), s), 0);
  EXPECT_EQ(s.videoMode, 30);
  ASSERT_EQ(writeSettings(dir.file("KEYRIX.DAT").c_str(), s), 0);
  EXPECT_EQ(listFolder(dir.path), (Names {"KEYRIX.DAT", "keyrix.dat"}));
}

TEST(ReadSettings, AFileInAnyCaseIsFoundAndOnlyRead) {
  fixtures::TempDir dir;
  const Bytes b = fileBytes(18, 0, 0, "FONT013.GFT", "", "PRAC001.GXL", "PHOTO001");
  fixtures::writeFile(dir.file("Keyrix.DAT"), b);
  // With read permission only, an ordinary user's attempt to open the file for writing would fail,
  // so reading must not ask for more.
  chmod(dir.file("Keyrix.DAT").c_str(), 0444);
  Settings s;
  ASSERT_EQ(readSettings(dir.file("keyrix.dat").c_str(), s), 0);
  EXPECT_TRUE(settingsReadable);
  EXPECT_EQ(s.videoMode, 18);
  EXPECT_STREQ(s.typingFont, "FONT013.GFT");
  EXPECT_EQ(readBytes(dir.file("Keyrix.DAT")), b);
}

// The old file has the small spelling and the save goes to the capitals, so a failed save must
// neither touch the old file nor leave a new one.
TEST(WriteSettings, AFailedSaveIsReportedAndKeepsTheOldFile) {
  fixtures::TempDir dir;
  const Bytes old = fileBytes(18, 0, 0, "FONT013.GFT", "kept", "PRAC001.GXL", "PHOTO001");
  fixtures::writeFile(dir.file("keyrix.dat"), old);
  Settings s;
  setDefaultSettings(s);
  for (datatest::Step step : {datatest::Step::open, datatest::Step::write,
                              datatest::Step::fsync, datatest::Step::rename}) {
    // The fault lasts for one turn of the loop; the object is destroyed before the next step is
    // set up, and the checks after the loop run without any fault.
    datatest::FaultyFiles faulty(step, EIO, true);
    int16_t rc = 0;
    std::string out = capture(rc, [&] { return writeSettings(dir.file("KEYRIX.DAT").c_str(), s); });
    EXPECT_EQ(rc, -1);
    EXPECT_NE(out.find("Error -6002 [tp20:"), std::string::npos) << out;
  }
  EXPECT_EQ(listFolder(dir.path), (Names {"keyrix.dat"}));
  EXPECT_EQ(readBytes(dir.file("keyrix.dat")), old);
}

// The name must be PRAC, exactly three digits and .GXL with nothing after it. Volume 0 is a real
// one, so "no number" has to be -1.
TEST(VolumeOfPracticeLibrary, TheNumberOrMinusOne) {
  const struct {
    const char* name;
    int16_t volume;
  } cases[] = {{"PRAC000.GXL", 0}, {"PRAC001.GXL", 1},  {"PRAC052.GXL", 52},
               {"PRAC999.GXL", 999}, {"PRAC01.GXL", -1}, {"PRAC0001.GXL", -1},
               {"PRACA01.GXL", -1}, {"MY_LIB.X", -1},   {"", -1},
               {"PRAC001.GXLX", -1}};
  for (const auto& c : cases) EXPECT_EQ(volumeOfPracticeLibrary(c.name), c.volume) << c.name;
}

}  // namespace

// Byte 28 is the reserved field's terminator. One earlier version wrote 1 there for Guided:
// the record keeps that 1 for the learner's migration, and any other value reads as 0.
TEST(Settings, Byte28IsTheReservedFieldsTerminator) {
  Settings s;
  setDefaultSettings(s);
  EXPECT_EQ(s.reservedEnd, 0);
  s.reservedEnd = 1;
  // Byte 28 is the last of the reserved field's 13 bytes (16 to 28); the twelve characters before
  // it end at 27.
  uint8_t b[55];
  encodeSettings(s, b);
  EXPECT_EQ(b[28], 1);
  EXPECT_EQ(b[27], ' ' + nameShift);  // the twelve blanks are still names' bytes
  Settings back;
  ASSERT_EQ(decodeSettings(b, sizeof b, back), 0);
  EXPECT_EQ(back.reservedEnd, 1);
  // With 1 in place of the terminator there is no zero after the blanks, so the text is taken by
  // length; a string comparison would run on past the field.
  EXPECT_EQ(std::string(back.reserved, 12), "            ");
  b[28] = 7;
  ASSERT_EQ(decodeSettings(b, sizeof b, back), 0);
  EXPECT_EQ(back.reservedEnd, 0);
}
