// SPDX-License-Identifier: GPL-3.0-or-later
// The lesson and practice titles read from the "info.ini" of two small libraries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/context.h"
#include "data/title_index.h"
#include "kit/kit.h"
#include "support/fixtures.h"

namespace {

using fixtures::Bytes;
using Titles = std::vector<std::string>;

// One index line as the libraries hold it: 79 characters padded with blanks, then the line end.
std::string line(const std::string& text) {
  std::string s = text;
  // Shorter text is padded and longer text is cut, so every line is 81 bytes with its line end and
  // line n, counted from 0, starts at 81 * n. The tests of partly readable indexes rely on this.
  s.resize(79, ' ');
  return s + "\r\n";
}

std::string lines(const Titles& texts) {
  std::string s;
  for (const std::string& t : texts) s += line(t);
  return s;
}

// Only the entries that countTitles reports are copied, so a test that must know the rest is empty
// has to look at the list itself.
Titles titlesOf(const TitleList& list) {
  Titles t;
  for (int i = 0; i < countTitles(list); ++i) t.push_back(list.titles[i]);
  return t;
}

// Two libraries in a fresh working directory, named in the context's lesson and practice slots.
struct TitleIndexTest : ::testing::Test {
  fixtures::TempDir dir;
  AppContext ctx {};
  char oldDir[PATH_MAX] = "";

  void SetUp() override {
    setGraphicsMode(0);  // reports are printed lines
    // The old directory is saved before the change, because TearDown needs it to go back. An
    // ASSERT that fails here keeps the test body from running in the wrong folder.
    ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);  // slot names are relative to the working directory
    std::strcpy(ctx.libLesson.fileName, "LESSON.GXL");
    std::strcpy(ctx.libPractice.fileName, "PRAC000.GXL");
  }
  // This runs before dir is destroyed, so the process has already left the folder by then, and the
  // next test starts from the original directory.
  void TearDown() override { ASSERT_EQ(chdir(oldDir), 0); }

  // The lesson library holds another member ahead of its index, so the index has to be found by
  // name and not by being first.
  void libraries(const std::string& lessonIndex, const std::string& practiceIndex) {
    fixtures::writeFile("LESSON.GXL",
                        fixtures::makeLibrary({{"les001.txt", fixtures::bytesOf("x")},
                                               {"info.ini", fixtures::bytesOf(lessonIndex)}}));
    fixtures::writeFile("PRAC000.GXL",
                        fixtures::makeLibrary({{"info.ini", fixtures::bytesOf(practiceIndex)}}));
  }
};

TEST_F(TitleIndexTest, SectionsEndWhereTheIndexSays) {
  Titles sixty;
  for (int i = 1; i <= 60; ++i) sixty.push_back("Title " + std::to_string(i));
  // Sixty titles are offered and the first 53 are expected; the others are dropped without an
  // error.
  Titles fiftyThree(sixty.begin(), sixty.begin() + 53);
  // A title of 79 characters fills its line, so no padding blank marks where it stops.
  const std::string long79(79, 'L');
  const struct {
    const char* what;
    std::string index;
    Titles lessons;
  } cases[] = {
      {"two titles, then an empty line",
       lines({"[lesson]", "Home Row", "Upper Row", "", "Not this"}), {"Home Row", "Upper Row"}},
      {"lines before the header are skipped",
       lines({"; notes", "Home", "[practice]", "Elsewhere", "[lesson]", "Home Row"}),
       {"Home Row"}},
      {"60 titles", lines({"[lesson]"}) + lines(sixty), fiftyThree},
      {"a title of 79 characters", lines({"[lesson]", long79}), {long79}},
      {"a header with a leading blank is none", lines({" [lesson]", "Home Row"}), {}},
      {"a header in other capitals is none", lines({"[Lesson]", "Home Row"}), {}},
      {"no header at all", lines({"Home Row", "Upper Row"}), {}},
      {"an empty index", "", {}},
      {"a blank line between titles", lines({"[lesson]", "One", "   ", "Two"}), {"One"}},
      {"a title starting with a blank", lines({"[lesson]", "One", " Two"}), {"One"}},
      {"the next section", lines({"[lesson]", "One", "[practice]", "Two"}), {"One"}},
      {"the member ends after the last title", lines({"[lesson]", "One", "Two"}),
       {"One", "Two"}},
      {"a short last line", lines({"[lesson]", "Home Row keys"}) + "Up", {"Home Row keys", "Up"}},
      {"a last line without its line end", lines({"[lesson]"}) + std::string(line("Last"), 0, 79),
       {"Last"}},
      {"a short header line", "[lesson]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    libraries(c.index, lines({"[practice]", "Passage one", "Passage two"}));
    TitleList lessons, practices;
    // The list starts full of 'x', so entries that the reader does not clear would show up as
    // extra titles or fail the zero check below.
    std::memset(&lessons, 'x', sizeof(lessons));
    ASSERT_EQ(readTitleIndex(ctx, lessons, practices), 0);
    EXPECT_EQ(titlesOf(lessons), c.lessons);
    EXPECT_EQ(titlesOf(practices), (Titles {"Passage one", "Passage two"}));
    for (int i = static_cast<int>(c.lessons.size()); i < titleListSize; ++i) {
      // Every byte of an unused entry must be zero, not just the first one.
      for (char ch : lessons.titles[i]) ASSERT_EQ(ch, '\0') << "entry " << i;
    }
  }
}

// Each library also carries the other's section as a decoy. Reading both sections from one file,
// or from the wrong one, would bring a "From the" title into a list.
TEST_F(TitleIndexTest, EachSectionComesFromItsOwnLibrary) {
  libraries(lines({"[lesson]", "Home Row", "[practice]", "From the lesson library"}),
            lines({"[lesson]", "From the practice library", "", "[practice]", "Passage"}));
  TitleList lessons, practices;
  ASSERT_EQ(readTitleIndex(ctx, lessons, practices), 0);
  EXPECT_EQ(titlesOf(lessons), (Titles {"Home Row"}));
  EXPECT_EQ(titlesOf(practices), (Titles {"Passage"}));
  // Both slots are closed again.
  EXPECT_NE(ctx.libLesson.handle.kind, 1);
  EXPECT_NE(ctx.libPractice.handle.kind, 1);
}

TEST_F(TitleIndexTest, FailuresAreReportedAndGiveMinusOne) {
  struct Case {
    const char* what;
    bool lessonLibrary, practiceLibrary, practiceIndex;
    const char* report;
  };
  const Case cases[] = {
      {"no lesson library", false, true, true, "Error -1 [gui:"},
      {"no practice library", true, false, true, "Error -1 [gui:"},
      {"no index in the practice library", true, true, false, "Error -1 [tp20:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous case are removed first; in the first case there are none, and the
    // ignored result of unlink makes that harmless.
    unlink("LESSON.GXL");
    unlink("PRAC000.GXL");
    // A missing library is one found nowhere: the build's own sit beside the test program.
    std::strcpy(ctx.libLesson.fileName, c.lessonLibrary ? "LESSON.GXL" : "NOLESSON.GXL");
    // Both slot names are set again in each case, since the context is shared and would otherwise
    // keep a NO... name from the case before.
    std::strcpy(ctx.libPractice.fileName, c.practiceLibrary ? "PRAC000.GXL" : "NOPRAC.GXL");
    if (c.lessonLibrary) {
      fixtures::writeFile("LESSON.GXL", fixtures::makeLibrary(
                                            {{"info.ini", fixtures::bytesOf(lines({"[lesson]",
                                                                                   "One"}))}}));
    }
    if (c.practiceLibrary) {
      // Without an index the library is still well formed and holds the same bytes under another
      // name, so only the search for "info.ini" can fail.
      fixtures::writeFile("PRAC000.GXL",
                          fixtures::makeLibrary({{c.practiceIndex ? "info.ini" : "prac001.txt",
                                                  fixtures::bytesOf(lines({"[practice]"}))}}));
    }
    TitleList lessons, practices;
    testing::internal::CaptureStdout();
    const int16_t rc = readTitleIndex(ctx, lessons, practices);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, -1);
    EXPECT_NE(out.find(c.report), std::string::npos) << out;
    // The lesson slot is checked even where only the practice side fails: an error there must not
    // leave the first library open.
    EXPECT_NE(ctx.libLesson.handle.kind, 1);  // nothing is left open
    EXPECT_NE(ctx.libPractice.handle.kind, 1);
  }
}

// An index whose reader answers with `code` from byte `goodBytes` on.
struct CodedIndex {
  std::string text;
  uint32_t goodBytes;
  int32_t code;
};
int32_t readCoded(void* source, uint32_t offset, uint16_t count, void* buffer) {
  const CodedIndex& index = *static_cast<CodedIndex*>(source);
  // Only the start of a read is compared with goodBytes. A read of 200 bytes from offset 0 with
  // goodBytes 81 still delivers 200, so the limit is exact only for reads that stop at line ends.
  if (offset >= index.goodBytes) return index.code;
  // The last read is shortened to what the text still holds. The subtraction is unsigned, so
  // goodBytes must not be larger than the text; the largest used is 243 of 324.
  const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(index.text.size()) - offset);
  std::memcpy(buffer, index.text.data() + offset, n);
  return static_cast<int32_t>(n);
}

// With 81 * 3 good bytes the header, "One" and "Two" can be read, and the line of "Three" at
// offset 243 gets the code. kitErrBeyondMember then ends the list normally with 0, while
// kitErrRead is passed on, with the two titles already read kept in the list.
TEST(ReadTitleSection, BeyondTheEndIsTheEndAndOtherCodesAreFailures) {
  const std::string text = lines({"[lesson]", "One", "Two", "Three"});
  const struct {
    uint32_t goodBytes;
    int32_t code;
    int32_t rc;
    Titles titles;
  } cases[] = {
      {81 * 3, kitErrBeyondMember, 0, {"One", "Two"}},
      {81 * 1, kitErrBeyondMember, 0, {}},
      {0, kitErrBeyondMember, 0, {}},  // no header: the search ends
      {81 * 3, kitErrRead, kitErrRead, {"One", "Two"}},
      {0, kitErrRead, kitErrRead, {}},
  };
  for (const auto& c : cases) {
    CodedIndex index {text, c.goodBytes, c.code};
    // The list is not initialised here, so the cases that fail at offset 0 also require
    // readTitleSection to empty it before its first read.
    TitleList list;
    EXPECT_EQ(readTitleSection(readCoded, &index, "[lesson]", list), c.rc);
    EXPECT_EQ(titlesOf(list), c.titles);
  }
}

// Only the space character counts as a blank: in "a\t " the space goes and the tab stops the
// trimming. A string of nothing but blanks must end up empty without the search running past its
// start.
TEST(TrimTrailingBlanks, OnlyTheBlanksAtTheEnd) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"   ", ""}, {"a  ", "a"}, {"  a b ", "  a b"}, {"a\t ", "a\t"},
               {"ab", "ab"}};
  for (const auto& c : cases) {
    char buf[16];
    // Trimming works in place, so each literal is copied to a writable buffer first.
    std::strcpy(buf, c.in);
    trimTrailingBlanks(buf);
    EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
  }
}

}  // namespace
