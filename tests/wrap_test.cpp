// Word-wrapped text: where rows break, what is counted, and where the next call goes on.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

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
      // the window is full after one row: only the first line counts
      {"hello world", 64, 15, 0, 0, 105, 5, 40, 0},
      {"aa bb cc dd ee", 40, 25, 0, 0, 105, 5, 40, 10},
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
