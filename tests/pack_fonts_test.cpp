// SPDX-License-Identifier: GPL-3.0-or-later
// The content check's readability rules for typing fonts, and the font cutter meeting them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

#include "support/child.h"

namespace {

using fixtures::TempDir;

std::string runPack(const TempDir& dir, const std::string& args) {
  const support::ChildRun r = support::runCommand("'" QK_PACK_PATH "' " + args + " 2>&1", dir.path);
  EXPECT_NE(r.status, -1);
  return r.out;
}

// Every character 32..126 gets its own pattern (its code's bits), except that the zero is
// drawn like the capital O and the full stop is one pixel; the other small marks are 2x2
// blocks in different places.
bool badInk(int c, int x, int y) {
  if (c == '0') c = 'O';
  if (c == '.') return x == 2 && y == 5;
  if (const char* m = std::strchr(",:;'\"", c)) {
    const int k = static_cast<int>(m - ",:;'\"");
    return x >= k % 3 && x < k % 3 + 2 && y >= k / 3 * 3 && y < k / 3 * 3 + 2;
  }
  if (y == 6) return true;
  const int bit = y * 5 + x;
  return bit < 7 && ((c >> bit) & 1);
}

// A font of 32..126 in 5-pixel cells `height` rows high (a quarter of them below the
// baseline), drawn by `ink`.
fixtures::GftSpec specOf(bool (*ink)(int, int, int), uint16_t height = 7) {
  fixtures::GftSpec spec;
  spec.first = 32;
  spec.last = 126;
  spec.height = height;
  spec.descent = static_cast<uint16_t>(std::max(1, height / 4));
  spec.ascent = static_cast<uint16_t>(height - spec.descent);
  spec.nominalWidth = 5;
  spec.widths.assign(95, 5);
  spec.ink = ink;
  return spec;
}

fixtures::Bytes fontOf(bool (*ink)(int, int, int)) { return fixtures::makeGft(specOf(ink)); }

fixtures::Bytes badFont() { return fontOf(badInk); }

TEST(TypingFontCheck, RefusesTwinGlyphsAndSpeckMarksInTypingFontsOnly) {
  TempDir dir;
  fixtures::writeFile(dir.file("FONT.EGA"), fixtures::makeLibrary({{"FONT011.GFT", badFont()}, {"font001.gft", badFont()}}));
  const std::string out = runPack(dir, "check .");
  EXPECT_NE(out.find("FONT.EGA: FONT011.GFT: characters '0' and 'O' have the same bitmap\n"), std::string::npos) << out;
  EXPECT_NE(out.find("FONT.EGA: FONT011.GFT: '.' has a mark of less than 2x2 pixels of ink\n"), std::string::npos) << out;
  for (const char* fine : {"','", "':'", "';'", "'''", "'\"'"})
    EXPECT_EQ(out.find(std::string("FONT011.GFT: ") + fine + " has a mark"), std::string::npos) << fine << "\n" << out;
  EXPECT_EQ(out.find("font001.gft: characters"), std::string::npos) << "only typing fonts are held to it\n" << out;
  EXPECT_EQ(out.find("FONT001.GFT: characters"), std::string::npos) << out;
}

// The hyphen of FONT013 as it was cut for 800x600 and 1024x768: a bar with a one-pixel tick
// above its right end, which reads as a different mark. The check names it; a bar of two full
// rows passes.
bool tickedHyphenInk(int c, int x, int y) {
  if (c == '-') return (y == 3 && x == 4) || (y == 4 && x < 5);
  if (c == '_') return y == 6 && x < 5;
  return badInk(c, x, y);
}

TEST(TypingFontCheck, RefusesAStrayTickOnTheHyphen) {
  TempDir dir;
  fixtures::writeFile(dir.file("FONT.XGA"), fixtures::makeLibrary({{"FONT013.GFT", fontOf(tickedHyphenInk)}}));
  const std::string out = runPack(dir, "check .");
  EXPECT_NE(out.find("FONT.XGA: FONT013.GFT: '-' has a stray tick: a row of 1 pixels beside a bar of 5\n"),
            std::string::npos) << out;
  EXPECT_EQ(out.find("'_' has a stray tick"), std::string::npos) << out;
}

// Glyphs drawn as rows of '#' and '.', over the bad font's patterns for every other character.
const std::map<int, std::vector<std::string>>* drawnGlyphs = nullptr;

bool drawnInk(int c, int x, int y) {
  const auto it = drawnGlyphs->find(c);
  if (it == drawnGlyphs->end()) return badInk(c, x, y);
  return y < static_cast<int>(it->second.size()) && x < static_cast<int>(it->second[y].size()) &&
         it->second[y][x] == '#';
}

std::string checkDrawn(const std::map<int, std::vector<std::string>>& glyphs) {
  drawnGlyphs = &glyphs;
  fixtures::GftSpec spec = specOf(drawnInk, 16);
  for (const auto& [code, rows] : glyphs) spec.widths[code - 32] = static_cast<uint16_t>(rows[0].size());
  TempDir dir;
  fixtures::writeFile(dir.file("FONT.EGA"), fixtures::makeLibrary({{"FONT013.GFT", fixtures::makeGft(spec)}}));
  return runPack(dir, "check .");
}

// The 1 and the l of FONT013 as they were cut for 640x350: the same bar with a flag and a foot,
// told apart by one pixel; then as the font table cuts them now (--bare-one --tailed-l). And a
// zero drawn as a narrower O, then with a dot in it.
TEST(TypingFontCheck, ConfusablePairsDifferInShape) {
  const std::vector<std::string> one = {"..###..", ".####..", "..###..", "..###..", "..###..",
                                        "..###..", "..###..", "..###..", "..###..", "#######"};
  const std::vector<std::string> ell = {"..##.", "####.", ".###.", ".###.", ".###.",
                                        ".###.", ".###.", ".###.", ".###.", "#####"};
  const std::vector<std::string> bareOne = {"..###..", ".####..", "..###..", "..###..", "..###..",
                                            "..###..", "..###..", "..###..", "..###..", "..###.."};
  const std::vector<std::string> tailedEll = {"..##..", "####..", ".###..", ".###..", ".###..",
                                              ".###..", ".###..", ".###..", ".###.#", ".#####"};
  const std::vector<std::string> ring = {"..######..", ".##....##.", "##......##", "##......##",
                                         "##......##", "##......##", "##......##", "##......##",
                                         ".##....##.", "..######.."};
  const std::vector<std::string> narrowRing = {"..####..", ".##..##.", "##....##", "##....##",
                                               "##....##", "##....##", "##....##", "##....##",
                                               ".##..##.", "..####.."};
  const std::vector<std::string> dotted = {"..####..", ".##..##.", "##....##", "##....##",
                                           "##.##.##", "##.##.##", "##....##", "##....##",
                                           ".##..##.", "..####.."};
  std::string out = checkDrawn({{'1', one}, {'l', ell}, {'0', narrowRing}, {'O', ring}});
  EXPECT_NE(out.find("FONT.EGA: FONT013.GFT: '1' and 'l' differ in 0 pixels of shape, fewer than 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("FONT013.GFT: '0' and 'O' differ in 0 pixels of shape, fewer than 4\n"), std::string::npos) << out;
  out = checkDrawn({{'1', bareOne}, {'l', tailedEll}, {'0', dotted}, {'O', ring}});
  EXPECT_EQ(out.find("'1' and 'l' differ"), std::string::npos) << out;
  EXPECT_EQ(out.find("'0' and 'O' differ"), std::string::npos) << out;
}

// A tilde drawn as a dash or a plus, and a grave drawn as a dot, are refused; a wave and a
// stroke down to the right pass.
TEST(TypingFontCheck, TildeAndGraveKeepTheirShape) {
  struct Case {
    std::vector<std::string> tilde, grave;
    bool tildeFine, graveFine;
  };
  const Case cases[] = {
      {{"......", "......", "######", "######"}, {"##", "##"}, false, false},
      {{"..#...", "######", "..#...", "..#..."}, {"###.", "####"}, false, false},
      {{".##...", "####.#", "#..###", "....#."}, {"##..", ".##.", "..##"}, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tilde(6, std::string(c.tilde[0].size(), '.')), grave(2, std::string(c.grave[0].size(), '.'));
    tilde.insert(tilde.end(), c.tilde.begin(), c.tilde.end());
    grave.insert(grave.end(), c.grave.begin(), c.grave.end());
    const std::string out = checkDrawn({{'~', tilde}, {'`', grave}});
    EXPECT_EQ(out.find("'~' is not a wave") == std::string::npos, c.tildeFine) << out;
    EXPECT_EQ(out.find("'`' is not a stroke down to the right") == std::string::npos, c.graveFine) << out;
  }
}

// The cutter clears such ticks: Baskervald at the sizes and options of FONT013 passes.
TEST(TypingFontCheck, CutterClearsTicksOnBars) {
  const char* face = "/usr/share/fonts/truetype/adf/BaskervaldADFStd-Bold.otf";
  if (!std::filesystem::exists(face)) GTEST_SKIP() << face << " is not installed";
  TempDir dir;
  for (const char* size : {"19x14 FONT013.GFT --bold 16,0", "17 FONT013.GFT --bold 8", "20 FONT013.GFT --bold 8"}) {
    ASSERT_EQ(runPack(dir, std::string("font '") + face + "' " + size), "");
    ASSERT_EQ(runPack(dir, "library FONT.XGA FONT013.GFT"), "");
    const std::string out = runPack(dir, "check .");
    EXPECT_EQ(out.find("stray tick"), std::string::npos) << size << "\n" << out;
    std::filesystem::remove(dir.file("FONT.XGA"));
  }
}

// At a size where the face's own full stop and colon are a pixel or two, the cutter grows
// them, and keeps the colon and the semicolon apart.
TEST(TypingFontCheck, SmallCutsOfRealFacesPass) {
  const char* const faces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/opentype/cabin/Cabin-Regular.otf"};
  for (const char* face : faces) {
    if (!std::filesystem::exists(face)) continue;
    SCOPED_TRACE(face);
    TempDir dir;
    for (const char* size : {"9", "12", "17", "19x14"}) {
      ASSERT_EQ(runPack(dir, std::string("font '") + face + "' " + size + " FONT012.GFT"), "");
      ASSERT_EQ(runPack(dir, "library FONT.VGA FONT012.GFT"), "");
      const std::string out = runPack(dir, "check .");
      // Cut without the mends of the font table: only the rules for small marks, twins and
      // ticks apply here.
      for (const char* fault : {"has a mark of less", "the same bitmap", "stray tick"})
        EXPECT_EQ(out.find(fault), std::string::npos) << size << "\n" << out;
      std::filesystem::remove(dir.file("FONT.VGA"));
    }
  }
}

}  // namespace
