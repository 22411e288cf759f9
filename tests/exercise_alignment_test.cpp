// SPDX-License-Identifier: GPL-3.0-or-later
// The forgiving line count of Guided Normal mode: which characters are errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exercise/line_alignment.h"

namespace {

// '.' for an expected (or typed) character that was right, 'x' for one that was not.
std::string marks(const uint8_t* ok, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += ok[i] ? '.' : 'x';
  return s;
}

TEST(LineAlignment, CountsTheFewestEditsAndMarksTheCharactersTheyTouch) {
  const struct {
    const char* what;
    const char* expected;
    const char* typed;
    int errors;
    const char* expectedMarks;
    const char* typedMarks;
  } cases[] = {
      {"typed right", "the cat sat", "the cat sat", 0, "...........", "..........."},
      {"a skipped word costs its own characters", "the cat sat", "the sat", 4, "....xxxx...",
       "......."},
      {"an extra word costs its own characters", "the sat", "the big sat", 4, ".......",
       "....xxxx..."},
      {"a swapped pair is two", "the cat", "teh cat", 2, ".xx....", ".xx...."},
      {"an empty line misses every character", "abc", "", 3, "xxx", ""},
      {"a wrong letter is one", "abc", "abd", 1, "..x", "..x"},
      {"case counts", "Abc", "abc", 1, "x..", "x.."},
      {"a missing last letter", "abcd", "abc", 1, "...x", "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LineAlignment a;
    alignLine(c.typed, static_cast<int16_t>(std::strlen(c.typed)), c.expected,
              static_cast<int16_t>(std::strlen(c.expected)), a);
    EXPECT_EQ(a.errors, c.errors);
    EXPECT_EQ(marks(a.expectedOk, std::strlen(c.expected)), c.expectedMarks);
    EXPECT_EQ(marks(a.typedOk, std::strlen(c.typed)), c.typedMarks);
    // A right expected character has the same character as its partner.
    for (size_t i = 0; i < std::strlen(c.expected); ++i)
      if (a.expectedOk[i]) {
        ASSERT_GT(a.partner[i], 0);
        EXPECT_EQ(c.typed[a.partner[i] - 1], c.expected[i]);
      }
  }
  // The skipped word's characters have no partner; the ones after it are the typed ones.
  LineAlignment a;
  alignLine("the sat", 7, "the cat sat", 11, a);
  EXPECT_EQ(a.partner[4], 0);
  EXPECT_EQ(a.partner[8], 5);
}

// While a line is typed, the text not reached yet costs nothing: a wrong letter of the word
// being typed is red, not taken for a skipped word.
TEST(LineAlignment, AnOpenEndLeavesTheRestOfTheLineFree) {
  LineAlignment a;
  alignLine("the s", 5, "the cat sat", 11, a, true);
  EXPECT_EQ(a.errors, 1);
  EXPECT_EQ(marks(a.typedOk, 5), "....x");
  alignLine("the ", 4, "the cat sat", 11, a, true);
  EXPECT_EQ(a.errors, 0);
  alignLine("", 0, "abc", 3, a, true);
  EXPECT_EQ(a.errors, 0);
}

// The longest lines the loop passes: 127 characters each, all different.
TEST(LineAlignment, TheLongestLinesFitTheTable) {
  const std::string expected(127, 'a'), typed(127, 'b');
  LineAlignment a;
  alignLine(typed.c_str(), 127, expected.c_str(), 127, a);
  EXPECT_EQ(a.errors, 127);
  alignLine(expected.c_str(), 127, expected.c_str(), 127, a);
  EXPECT_EQ(a.errors, 0);
}

}  // namespace
