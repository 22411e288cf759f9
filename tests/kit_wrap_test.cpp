// SPDX-License-Identifier: GPL-3.0-or-later
// Word-wrapped text: where rows break, what is counted, and where the next call goes on.
#include <gtest/gtest.h>

#include <string>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "support/fixtures.h"

namespace {

// Every printable character 8 pixels wide and 10 high, ink everywhere.
struct WrapTest : ::testing::Test {
  fixtures::TempDir dir;
  LibraryHandle lib {};
  Font font {};

  void SetUp() override {
    ASSERT_EQ(setDisplayType(37), 0);
    ASSERT_EQ(setGraphicsMode(1), 0);
    fixtures::GftSpec s;
    s.first = 32, s.last = 126, s.height = 10, s.ascent = 8, s.descent = 2;
    s.nominalWidth = 8;
    s.widths.assign(95, 8);
    std::string path = dir.file("FONT.VGA");
    fixtures::writeFile(path, fixtures::makeLibrary({{"font.gft", fixtures::makeGft(s)}}));
    ASSERT_EQ(openLibrary(1, path.c_str(), &lib, nullptr, 0), 0);
    ASSERT_EQ(loadLibraryFont(0, &lib, "font.gft", &font), 0);
    closeLibrary(&lib);
    selectFont(&font);
    setTextColour(14, 1);
    clearDisplay(5, 0);
  }
  void TearDown() override {
    freeFont(&font);
    setTextWindow(0, 0, 1023, 1023);
    setGraphicsMode(0);
  }
};

}  // namespace

TEST_F(WrapTest, CountsAndContinuation) {
  struct Case {
    const char* text;
    int16_t width, height;  // of the text window
    int16_t x, y;           // in
    int16_t placed, first;  // out: characters placed (from 100), first-line length
    int16_t xOut, yOut;
  };
  const Case cases[] = {
      // everything on one row
      {"hello world", 200, 100, 0, 0, 111, 11, 88, 0},
      // broken at the blank, the second row finishes the text
      {"hello world", 64, 100, 0, 0, 111, 5, 40, 10},
      // the longest piece that fits wins
      {"ab cd ef gh", 48, 100, 0, 0, 111, 5, 40, 10},
      // the window is full after one row: only the first line counts, and the point is left
      // at the start of the row that did not fit
      {"hello world", 64, 15, 0, 0, 105, 5, 0, 10},
      {"aa bb cc dd ee", 40, 25, 0, 0, 105, 5, 0, 20},
      // no row fits at all
      {"hello", 64, 9, 0, 0, 100, 0, 0, 0},
      // a first word wider than the window at the row start: nothing at all
      {"hello world", 32, 100, 0, 0, 100, 0, 0, 0},
      // a later word wider than the window: the first row is drawn, nothing is counted
      {"ab abcdefgh", 32, 100, 0, 0, 100, 2, 16, 0},
      // continuing a row: the first word fits after x
      {"ab cd", 64, 100, 16, 0, 105, 5, 56, 0},
      // continuing a row: the first word does not fit, so the text starts on the next row
      {"ab cd", 64, 100, 50, 0, 105, 5, 40, 10},
      // a continuation that begins with its cut blank keeps it when it fits ...
      {" ab", 64, 100, 16, 0, 103, 3, 40, 0},
      // ... and drops it with the row break when the word does not
      {" abc", 64, 100, 48, 0, 104, 4, 24, 10},
      // a text ending in a blank is one piece with it
      {"ab ", 200, 100, 0, 0, 103, 3, 24, 0},
      // a row starting lower keeps its y
      {"ab", 200, 100, 0, 30, 102, 2, 16, 30},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(setTextWindow(10, 20, static_cast<int16_t>(10 + c.width - 1),
                            static_cast<int16_t>(20 + c.height - 1)),
              0);
    int16_t x = c.x, y = c.y, first = -7, placed = 100;
    ASSERT_EQ(drawWrappedText(c.text, &x, &y, &first, &placed, 10), 0) << c.text;
    EXPECT_EQ(placed, c.placed) << c.text << " / " << c.width;
    EXPECT_EQ(first, c.first) << c.text << " / " << c.width;
    EXPECT_EQ(x, c.xOut) << c.text << " / " << c.width;
    EXPECT_EQ(y, c.yOut) << c.text << " / " << c.width;
  }
}

// Once a call has filled the window, the chunk that follows it belongs after text that was
// never drawn: it must neither be drawn on the last row nor be counted.
TEST_F(WrapTest, NothingFollowsOnceTheWindowIsFull) {
  setTextWindow(0, 0, 63, 14);  // 8 characters, one row of spacing 10
  int16_t x = 0, y = 0, first = 0, placed = 0;
  ASSERT_EQ(drawWrappedText("hello world", &x, &y, &first, &placed, 10), 0);
  EXPECT_EQ(placed, 5);
  ASSERT_EQ(drawWrappedText(" ab", &x, &y, &first, &placed, 10), 0);
  EXPECT_EQ(placed, 5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(rasterGet(40, 0), 5);  // the rest of "hello"'s row stays empty
}

TEST_F(WrapTest, PiecesAreDrawnTopLeftInReplaceWhateverTheFontSays) {
  setTextWindow(100, 100, 163, 199);
  setTextAlign(4, 1);
  font.writeMode = kitXor;
  int16_t x = 0, y = 0, first = 0, placed = 0;
  ASSERT_EQ(drawWrappedText("hello world", &x, &y, &first, &placed, 12), 0);
  EXPECT_EQ(rasterGet(100, 100), 14);  // "hello" from the window's corner
  EXPECT_EQ(rasterGet(139, 109), 14);
  EXPECT_EQ(rasterGet(140, 100), 5);   // the break blank is not drawn
  EXPECT_EQ(rasterGet(100, 112), 14);  // "world" one line spacing lower
  EXPECT_EQ(rasterGet(100, 111), 5);
  // Alignment and write mode are back as they were.
  EXPECT_EQ(font.alignH, 4);
  EXPECT_EQ(font.alignV, 1);
  EXPECT_EQ(font.writeMode, kitXor);
}

TEST_F(WrapTest, Refusals) {
  int16_t x = 3, y = 4, first = 5, placed = 6;
  std::string longest(127, 'a'), tooLong(128, 'a');
  EXPECT_EQ(drawWrappedText(tooLong.c_str(), &x, &y, &first, &placed, 10), kitErrTextLength);
  EXPECT_EQ(drawWrappedText("", &x, &y, &first, &placed, 10), 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(placed, 6);
  x = 0;
  EXPECT_EQ(drawWrappedText(longest.c_str(), &x, &y, &first, &placed, 10), 0);
  EXPECT_EQ(placed, 6 + 127);

  Font turned {};
  ASSERT_EQ(makeRotatedFont(&font, 1, 0, &turned), 0);
  selectFont(&turned);
  EXPECT_EQ(drawWrappedText("ab", &x, &y, &first, &placed, 10), kitErrRotation);
  freeFont(&turned);
  EXPECT_EQ(drawWrappedText("ab", &x, &y, &first, &placed, 10), kitErrNoFont);
  selectFont(&font);
}

// The exercise text loop lays a text out by calling the wrapper once per chunk and takes the
// first line of each; this walks a text the same way and checks that the lines cover it.
TEST_F(WrapTest, LinesTakenFromTheFirstRowCoverTheText) {
  const std::string body =
      "the quick brown fox jumps over the lazy dog and then runs far away into the deep "
      "green forest where nobody can see it any more at all";
  setTextWindow(0, 0, 159, 479);  // 20 characters a row
  std::string joined;
  size_t pos = 0;
  int lines = 0;
  while (pos < body.size() && lines < 50) {
    std::string chunk = body.substr(pos, 127);
    int16_t x = 0, y = 0, first = 0, placed = 0;
    ASSERT_EQ(drawWrappedText(chunk.c_str(), &x, &y, &first, &placed, 10), 0);
    ASSERT_LE(first, 20);
    ASSERT_GT(first, 0);
    if (!joined.empty()) joined += ' ';
    joined += body.substr(pos, first);
    pos += first + 1;
    ++lines;
  }
  EXPECT_EQ(joined, body);
  EXPECT_EQ(lines, 7);
}

// The same walk over pages, as the exercise text loop does it: on a page's first row every
// chunk of the rest of the text is offered and the characters placed give the page's
// capacity; the page ends when its lines cover that capacity. Every line must come from the
// page that is on the screen, so the lines rebuild the text with none left empty.
TEST_F(WrapTest, PagesHoldExactlyTheLinesTakenFromThem) {
  std::string body;
  for (uint32_t seed = 7; body.size() < 1500; ) {
    if (!body.empty()) body += ' ';
    seed = seed * 1103515245u + 12345u;
    for (uint32_t n = 1 + (seed >> 16) % 9; n > 0; --n) body += static_cast<char>('a' + n * 3 % 26);
  }
  const int16_t size = static_cast<int16_t>(body.size());
  for (int16_t rows : {2, 5, 9}) {
    setTextWindow(0, 0, 383, static_cast<int16_t>(rows * 10 + 3));  // 48 characters a row
    std::string joined;
    int16_t pos = 0, lineOnPage = 0, pageChars = 0, pageCapacity = 0;
    int empty = 0, lines = 0;
    while (pos < size && lines < 200) {
      int16_t x = 0, y = static_cast<int16_t>(lineOnPage * 10), first = 0, placed = 0;
      int16_t drawPos = pos;
      bool taken = false;
      do {
        std::string chunk = body.substr(static_cast<size_t>(drawPos), 128);
        if (chunk.size() == 128) {
          size_t cut = chunk.find_last_of(' ', 127);
          chunk.resize(cut == std::string::npos || cut == 0 ? 127 : cut);
        }
        drawPos = static_cast<int16_t>(drawPos + chunk.size());
        ASSERT_EQ(drawWrappedText(chunk.c_str(), &x, &y, &first, &placed, 10), 0);
        if (!taken) {
          taken = true;
          if (first == 0) ++empty;
          if (!joined.empty()) joined += ' ';
          joined += chunk.substr(0, static_cast<size_t>(first));
          pos = static_cast<int16_t>(pos + first + 1);
          pageChars = static_cast<int16_t>(pageChars + first + 1);
        }
      } while (lineOnPage == 0 && drawPos < size);
      if (lineOnPage == 0) pageCapacity = placed;
      ++lineOnPage;
      ++lines;
      if (pageChars >= pageCapacity) lineOnPage = 0, pageChars = 0;
    }
    EXPECT_EQ(empty, 0) << rows << " rows";
    EXPECT_EQ(joined, body) << rows << " rows";
  }
}
