// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's own texts: what a file's bytes become, how a long text is cut, the library
// they are packed into, and when it is written again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/own_texts.h"
#include "data/volumes.h"
#include "kit/kit.h"
#include "support/fixtures.h"
#include "support/shell_replay.h"

namespace {

using fixtures::TempDir;

std::string typeable(const std::string& bytes, bool* binary = nullptr) {
  bool b = false;
  std::string out = typeableText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &b);
  if (binary != nullptr) *binary = b;
  return out;
}

TEST(OwnTexts, FileBytesBecomeTypeableAscii) {
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
    bool binary;
  } cases[] = {
      {"curly quotes, dashes, an ellipsis",
       "\xe2\x80\x9c" "Hi\xe2\x80\x9d \xe2\x80\x94 it\xe2\x80\x99s \xe2\x80\x98so\xe2\x80\x99\xe2\x80\xa6",
       "\"Hi\" - it's 'so'...", false},
      {"accented letters", "Caf\xc3\xa9 na\xc3\xafve Stra\xc3\x9f" "e \xc3\x86on \xc5\xbd\xc5\x82ota \xc5\x92uvre",
       "Caf\x82 na\x8Bve Stra\xE1" "e \x92on Zlota Oeuvre", false},  // code page 437 kept
      {"the euro sign", "5 \xe2\x82\xac", "5 EUR", false},
      {"two-letter capitals: a word's capital, or all capitals",
       "\xc3\x9eing \xc3\x9eING \xc5\x92UVRE \xc3\x86", "Thing THING OEUVRE \x92", false},
      {"no blank before a stop where a character was dropped",
       "Done \xf0\x9f\x98\x80. Yes \xe2\x80\xbb, no ?", "Done. Yes, no ?", false},
      {"UTF-16, little-endian", std::string("\xff\xfe" "C\0" "a\0" "f\0" "\xe9\0" "\n\0" "\x3d\xd8\x00\xde" "!\0", 18),
       "Caf\x82!", false},  // e acute kept, code page 437
      {"UTF-16, big-endian", std::string("\xfe\xff" "\0H" "\0i" "\x20\x26", 8), "Hi...", false},
      {"UTF-16 with a control character", std::string("\xff\xfe" "a\0" "\x01\0", 6), "", true},
      {"a UTF-8 byte order mark", "\xef\xbb\xbfHello", "Hello", false},
      {"line breaks and runs of blanks", "  one\r\ntwo\t\tthree \n\n", "one two three", false},
      {"other characters dropped", "a\xe2\x80\xbb" "b \xf0\x9f\x98\x80 c\xc3\x97" "d", "ab cd",
       false},
      {"invalid UTF-8 dropped", "a\xff\xc3z", "az", false},
      {"an over-long word cut", std::string(35, 'x'), std::string(30, 'x') + " xxxxx", false},
      {"empty", "", "", false},
      {"only blanks", " \n\t ", "", false},
      {"binary", std::string("ELF\x01\x00\x02 text", 11), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool binary = false;
    const std::string out = typeable(c.bytes, &binary);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(binary, c.binary);
  }
}

// A 10,000-character text: several practices, each within a member's body, cut after a
// sentence's end, and nothing lost.
TEST(OwnTexts, ALongTextIsCutAtSentenceEnds) {
  std::string text;
  for (int i = 0; text.size() < 10000; ++i)
    text += "Sentence " + std::to_string(i) + " runs on for a while, then it ends. ";
  text = typeable(text);
  const std::vector<std::string> parts = cutPractices(text);
  ASSERT_GE(parts.size(), 4u);
  std::string joined;
  for (const std::string& p : parts) {
    EXPECT_LE(p.size(), ownTextsMaxBody);
    EXPECT_EQ(p.back(), '.');
    joined += (joined.empty() ? "" : " ") + p;
  }
  EXPECT_EQ(joined, text);
  // With no sentence end the cut falls at a blank, and a text with no blank at the limit.
  EXPECT_EQ(cutPractices("aaa bbb ccc", 8), (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_EQ(cutPractices("Hi. aaa bbb", 9), (std::vector<std::string>{"Hi.", "aaa bbb"}));
  EXPECT_EQ(cutPractices("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

// Reads a member of a library file.
std::string member(const std::string& path, const char* name) {
  LibraryHandle h{};
  uint8_t cache[64];
  if (openLibrary(1, path.c_str(), &h, cache, sizeof cache) != 0) return "(no library)";
  LibraryEntry e{};
  std::string out;
  if (findLibraryMember(&h, name, &e, 0) == 0) {
    out.resize(e.size);
    readLibraryMember(&h, name, 0, static_cast<uint16_t>(e.size), out.data());
  }
  closeLibrary(&h);
  return out;
}

struct Folder {
  TempDir dir;
  char old[4096];
  Folder() {
    EXPECT_NE(getcwd(old, sizeof old), nullptr);
    EXPECT_EQ(chdir(dir.path.c_str()), 0);
    mkdir("TEXTS", 0755);
  }
  ~Folder() { EXPECT_EQ(chdir(old), 0); }
  void write(const std::string& name, const std::string& text) {
    fixtures::writeFile(dir.file("TEXTS/" + name), fixtures::bytesOf(text));
  }
};

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Start-up: the library is the next volume's, in the learner's folder; the files that give no
// text are named; an unchanged folder leaves the library alone, a changed file rebuilds it.
TEST(OwnTexts, TheVolumeIsAddedAndRebuiltOnlyWhenAFileChanged) {
  Folder f;
  f.write("Notes.txt", "\xe2\x80\x9c" "Caf\xc3\xa9\xe2\x80\x9d is nice.");
  f.write("empty.txt", "");
  f.write("picture.TXT", std::string("\x89PNG\r\n\x1a\n\x00\x00", 10));
  f.write("ignored.md", "not a .txt file");
  std::string longText;
  while (longText.size() < 10000) longText += "A line of a long story ends here. ";
  f.write("story.txt", longText);
  VolumeEntry table[volumeTableSize] = {};
  std::strcpy(table[0].title, " First");
  std::strcpy(table[1].title, " Second");
  addOwnTexts(table);
  EXPECT_STREQ(table[2].title, ownTextsTitle);
  EXPECT_EQ(ownTextsSkipped, (std::vector<std::string>{"empty.txt", "picture.TXT"}));
  const std::string lib = f.dir.file("PRAC002.GXL");
  const std::string index = member(lib, "INFO.INI");
  EXPECT_EQ(index.substr(0, 10), "[practice]");
  EXPECT_NE(index.find("Notes"), std::string::npos);
  EXPECT_NE(index.find("story (4)"), std::string::npos);
  const std::string first = member(lib, "PRAC001.TXT");
  ASSERT_GT(first.size(), 117u);
  EXPECT_EQ(first.substr(117), "\"Caf\x82\" is nice.");  // e acute in code page 437
  EXPECT_EQ(first.substr(105, 12), std::string(12, '\0'));  // no photo
  EXPECT_EQ(member(lib, "PRAC005.TXT").substr(0, 9), "story (4)");

  const ino_t before = inodeOf(lib);
  std::memset(table[2].title, 0, sizeof table[2].title);
  addOwnTexts(table);
  EXPECT_EQ(inodeOf(lib), before) << "nothing changed: the library stays as it was";
  EXPECT_STREQ(table[2].title, ownTextsTitle);

  f.write("Notes.txt", "Something else to type.");
  std::memset(table[2].title, 0, sizeof table[2].title);
  addOwnTexts(table);
  EXPECT_NE(inodeOf(lib), before);
  EXPECT_EQ(member(lib, "PRAC001.TXT").substr(117), "Something else to type.");
}

// No folder, or nothing typeable in it: no volume and no library.
TEST(OwnTexts, NothingToTypeAddsNoVolume) {
  Folder f;
  f.write("empty.txt", "   ");
  VolumeEntry table[volumeTableSize] = {};
  std::strcpy(table[0].title, " First");
  addOwnTexts(table);
  EXPECT_EQ(countVolumes(table), 1);
  EXPECT_EQ(access("PRAC001.GXL", F_OK), -1);
  EXPECT_EQ(ownTextsSkipped, (std::vector<std::string>{"empty.txt"}));
}

}  // namespace

namespace {

std::string practiceText(const std::string& lib) { return member(lib, "PRAC001.TXT").substr(117); }

// A start's volume table with one volume: the own texts become volume 1 ("PRAC001.GXL").
struct OneVolume {
  VolumeEntry table[volumeTableSize] = {};
  OneVolume() { std::strcpy(table[0].title, " First"); }
  bool added() {
    std::memset(table[1].title, 0, sizeof table[1].title);
    addOwnTexts(table);
    return std::strcmp(table[1].title, ownTextsTitle) == 0;
  }
};

}  // namespace

// Texts that cannot be read are named as such (not as having no text), and a TEXTS that is no
// folder one can read is said; neither adds a volume.
TEST(OwnTexts, UnreadableTextsAndAnUnreadableFolderAreSaid) {
  {
    Folder f;
    f.write("fine.txt", "Something to type.");
    f.write("empty.txt", "");
    ASSERT_EQ(mkfifo(f.dir.file("TEXTS/pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", f.dir.file("TEXTS/gone.txt").c_str()), 0);
    OneVolume start;
    EXPECT_TRUE(start.added());
    EXPECT_EQ(ownTextsSkipped, (std::vector<std::string>{"empty.txt"}));
    EXPECT_EQ(ownTextsUnreadable, (std::vector<std::string>{"gone.txt", "pipe.txt"}));
    // The next start reads nothing (nothing changed) and names them again.
    ownTextsSkipped.clear();
    ownTextsUnreadable.clear();
    EXPECT_TRUE(start.added());
    EXPECT_EQ(ownTextsSkipped, (std::vector<std::string>{"empty.txt"}));
    EXPECT_EQ(ownTextsUnreadable, (std::vector<std::string>{"gone.txt", "pipe.txt"}));
  }
  Folder f;
  rmdir(f.dir.file("TEXTS").c_str());
  fixtures::writeFile(f.dir.file("TEXTS"), fixtures::bytesOf("a file, not a folder"));
  EXPECT_FALSE(OneVolume().added());
  EXPECT_EQ(ownTextsProblem, "The folder TEXTS cannot be read");
}

// What stands at the library's name is the program's own file: a link there is replaced
// itself and what it leads to is left alone; a folder there leaves the volume out, said.
TEST(OwnTexts, WhatStandsAtTheLibrarysNameIsReplacedNeverFollowed) {
  {
    Folder f;
    f.write("notes.txt", "Something to type.");
    fixtures::writeFile(f.dir.file("outside"), fixtures::bytesOf("the learner's own file"));
    ASSERT_EQ(symlink(f.dir.file("outside").c_str(), f.dir.file("PRAC001.GXL").c_str()), 0);
    OneVolume start;
    EXPECT_TRUE(start.added());
    EXPECT_EQ(shell::readText(f.dir.file("outside")), "the learner's own file");
    struct stat st {};
    ASSERT_EQ(lstat(f.dir.file("PRAC001.GXL").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(practiceText(f.dir.file("PRAC001.GXL")), "Something to type.");
  }
  Folder f;
  f.write("notes.txt", "Something to type.");
  mkdir(f.dir.file("PRAC001.GXL").c_str(), 0755);
  EXPECT_FALSE(OneVolume().added());
  EXPECT_EQ(ownTextsProblem, "PRAC001.GXL is a folder: My Texts cannot be added");
}

// The library is made again only when a text's size or time changed: a text rewritten with
// the same size and time is not even read.
TEST(OwnTexts, AnUnchangedFolderIsNotReadAgain) {
  Folder f;
  f.write("notes.txt", "First words.");
  OneVolume start;
  ASSERT_TRUE(start.added());
  const std::string lib = f.dir.file("PRAC001.GXL");
  ASSERT_EQ(practiceText(lib), "First words.");
  struct stat st {};
  ASSERT_EQ(stat(f.dir.file("TEXTS/notes.txt").c_str(), &st), 0);
  f.write("notes.txt", "Other words.");
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, f.dir.file("TEXTS/notes.txt").c_str(), times, 0), 0);
  EXPECT_TRUE(start.added());
  EXPECT_EQ(practiceText(lib), "First words.");
  const timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, f.dir.file("TEXTS/notes.txt").c_str(), later, 0), 0);
  EXPECT_TRUE(start.added());
  EXPECT_EQ(practiceText(lib), "Other words.");
  // A library changed behind the program's back is made again too.
  fixtures::writeFile(lib, fixtures::bytesOf("damaged"));
  EXPECT_TRUE(start.added());
  EXPECT_EQ(practiceText(lib), "Other words.");
}
