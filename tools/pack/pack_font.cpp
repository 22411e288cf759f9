// SPDX-License-Identifier: GPL-3.0-or-later
// `font`: rasterises an outline font (TrueType or OpenType) into a GFT bitmap font.
//
// PIXELS is the em size in pixels (FreeType's pixel size), or WxH for an em W pixels wide and H
// high: the 640x350 modes have tall pixels, so their faces are cut wider than high to keep
// their shape and their strokes. The cell height that results is ascent + descent, taken from
// the face and widened so that every glyph of the range fits. Glyphs are rendered hinted and
// anti-aliased, and a coverage of at least --threshold (default 128 of 255) makes ink, as does
// half of it where the coverage peaks across a thin stroke.
// --bold X[,Y] thickens the outlines by X (and Y) 64ths of a pixel before rendering, for faces
// whose hairlines vanish at small sizes; --lining takes the lining figures (glyphs "zero.lnum"
// and so on) of a face whose default figures are old-style; --fit N makes every cell the
// glyph's ink plus N blank columns, for script faces whose advances do not fit their ink;
// --dotted-zero puts a dot in a zero that the face draws like its capital O. --serif-i,
// --tailed-l, --bare-one, --drawn-grave, --drawn-tilde and --comma-tail mend the glyphs a
// learner could take for others (see mendGlyph);
// --apostrophe-space N widens the apostrophe's cell by N blank columns, so that two of them
// in a row stand apart from a double quote.
// The hyphen and the underscore keep only their bar: a row under half its fullest is cleared.
// The full stop, comma, colon, semicolon, apostrophe and double quote are small enough to
// vanish: every mark of theirs is grown to at least 2x2 pixels.
// Each character's cell is its advance wide, the ink slid inside it where it overhangs (a
// glyph whose ink is wider than its advance gets a cell as wide as the ink), so no ink is cut
// off and the spacing stays the face's. Codes 32..126 are ASCII; codes 128..255 take
// the glyphs of code page 437, the ROM font's character set (by default all of it: the
// letters and signs the keyboards type); 0..31, 127 and characters the face lacks get width 0.
//
// GFT layout written (16-bit little-endian fields; every other header byte zero): first at 36,
// last at 38, ascent at 42, descent at 46, nominal width at 52, position table offset at 72,
// bitmap offset at 76, bytes per row at 80, height at 82; the position table (last - first + 2
// columns) at 84, then the strip bitmap, most significant bit leftmost.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "kit/layout.h"
#include "pack.h"
#include "pack_util.h"

namespace {

const char* const figureNames[10] = {"zero", "one", "two", "three", "four",
                                     "five", "six", "seven", "eight", "nine"};

uint32_t codePoint(int code) {
  return code >= 32 && code <= 255 ? unicodeFromCp437(static_cast<uint8_t>(code)) : 0;
}

struct Glyph {
  int width = 0;  // cell width; 0 = no glyph
  int originX = 0;  // where the pen origin lies in the cell
  int left = 0, top = 0, rows = 0, columns = 0;  // ink box relative to origin/baseline
  std::vector<uint8_t> ink;  // rows x columns, 1 = ink
};

// Grows every 8-connected mark of the glyph that holds no solid 2x2 block to two pixels wide
// (to the right, else the left) and two high (upwards, else down), keeping a blank pixel
// between marks: where there is no room, the other marks move a column right or a row up.
// The ink box is recomputed; it may grow by a pixel on any side.
using Pixel = std::pair<int, int>;  // row, column; rows grow downwards
using Mark = std::vector<Pixel>;

bool hasSolidBlock(const Mark& m) {
  std::set<Pixel> in(m.begin(), m.end());
  for (auto [r, c] : m)
    if (in.count({r, c + 1}) && in.count({r + 1, c}) && in.count({r + 1, c + 1})) return true;
  return false;
}

// Adds every pixel moved by (dr, dc) to mark i, if no new pixel touches another mark.
bool tryGrow(std::vector<Mark>& marks, size_t i, int dr, int dc) {
  std::set<Pixel> others;
  for (size_t j = 0; j < marks.size(); ++j)
    if (j != i) others.insert(marks[j].begin(), marks[j].end());
  std::set<Pixel> own(marks[i].begin(), marks[i].end());
  Mark added;
  for (auto [r, c] : marks[i]) {
    Pixel p{r + dr, c + dc};
    if (own.count(p)) continue;
    for (int ar = -1; ar <= 1; ++ar)
      for (int ac = -1; ac <= 1; ++ac)
        if (others.count({p.first + ar, p.second + ac})) return false;
    added.push_back(p);
    own.insert(p);
  }
  marks[i].insert(marks[i].end(), added.begin(), added.end());
  return true;
}

void growSmallMarks(Glyph& g) {
  if (g.rows == 0 || g.columns == 0) return;
  std::vector<Mark> marks;
  std::vector<int> label(g.ink.size(), -1);
  for (int r0 = 0; r0 < g.rows; ++r0) {
    for (int c0 = 0; c0 < g.columns; ++c0) {
      const size_t at0 = static_cast<size_t>(r0) * g.columns + c0;
      if (!g.ink[at0] || label[at0] >= 0) continue;
      Mark m;
      std::vector<Pixel> todo = {{r0, c0}};
      label[at0] = static_cast<int>(marks.size());
      while (!todo.empty()) {
        auto [r, c] = todo.back();
        todo.pop_back();
        m.push_back({r, c});
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            int nr = r + dr, nc = c + dc;
            if (nr < 0 || nc < 0 || nr >= g.rows || nc >= g.columns) continue;
            const size_t at = static_cast<size_t>(nr) * g.columns + nc;
            if (g.ink[at] && label[at] < 0) {
              label[at] = static_cast<int>(marks.size());
              todo.push_back({nr, nc});
            }
          }
      }
      marks.push_back(m);
    }
  }
  for (size_t i = 0; i < marks.size(); ++i) {
    if (hasSolidBlock(marks[i])) continue;
    int top = INT32_MAX, left = INT32_MAX, right = INT32_MIN;
    for (auto [r, c] : marks[i]) top = std::min(top, r), left = std::min(left, c), right = std::max(right, c);
    if (!tryGrow(marks, i, 0, 1) && !tryGrow(marks, i, 0, -1)) {
      for (size_t j = 0; j < marks.size(); ++j)
        if (j != i)
          for (auto& p : marks[j])
            if (p.second > right) ++p.second;
      tryGrow(marks, i, 0, 1);
    }
    if (hasSolidBlock(marks[i])) continue;
    if (!tryGrow(marks, i, -1, 0) && !tryGrow(marks, i, 1, 0)) {
      for (size_t j = 0; j < marks.size(); ++j)
        if (j != i)
          for (auto& p : marks[j])
            if (p.first < top) --p.first;
      tryGrow(marks, i, -1, 0);
    }
  }
  int top = INT32_MAX, left = INT32_MAX, bottom = INT32_MIN, right = INT32_MIN;
  for (const Mark& m : marks)
    for (auto [r, c] : m)
      top = std::min(top, r), left = std::min(left, c), bottom = std::max(bottom, r), right = std::max(right, c);
  g.rows = bottom - top + 1;
  g.columns = right - left + 1;
  g.ink.assign(static_cast<size_t>(g.rows) * g.columns, 0);
  for (const Mark& m : marks)
    for (auto [r, c] : m) g.ink[static_cast<size_t>(r - top) * g.columns + (c - left)] = 1;
  g.left += left;
  g.top -= top;
}

// What the command line asks for.
struct FontOptions {
  std::string source, out, size;
  long pixelsX = 0, pixelsY = 0, first = 32, last = 255, threshold = 128, boldX = 0, boldY = 0;
  long fit = -1, apostropheSpace = 0;
  bool lining = false, dottedZero = false, serifI = false, tailedL = false, bareOne = false,
       drawnGrave = false, drawnTilde = false, commaTail = false;
};

const char* const fontUsage =
    "usage: font SOURCE PIXELS|WxH OUT.gft [--first N] [--last N] [--threshold N] "
    "[--bold X[,Y]] [--lining] [--dotted-zero] [--fit N] [--serif-i] [--tailed-l] [--bare-one] "
    "[--drawn-grave] [--drawn-tilde] [--comma-tail] [--apostrophe-space N]";

// Reads the arguments into `o`; an empty string, or the message to fail with.
std::string parseFontOptions(int argc, char** argv, FontOptions& o) {
  if (argc < 3) return fontUsage;
  o.source = argv[0];
  o.size = argv[1];
  o.out = argv[2];
  const size_t x = o.size.find('x');
  bool sized = x == std::string::npos
                   ? parseInt(o.size, 4, 255, o.pixelsX)
                   : parseInt(o.size.substr(0, x), 4, 255, o.pixelsX) &&
                         parseInt(o.size.substr(x + 1), 4, 255, o.pixelsY);
  if (!sized) return "font: PIXELS must be 4..255 or WxH, not \"" + o.size + "\"";
  if (o.pixelsY == 0) o.pixelsY = o.pixelsX;
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    const std::pair<const char*, bool*> flags[] = {
        {"--lining", &o.lining},         {"--dotted-zero", &o.dottedZero},
        {"--serif-i", &o.serifI},        {"--tailed-l", &o.tailedL},
        {"--bare-one", &o.bareOne},
        {"--drawn-grave", &o.drawnGrave}, {"--drawn-tilde", &o.drawnTilde},
        {"--comma-tail", &o.commaTail}};
    bool* flag = nullptr;
    for (const auto& [name, target] : flags)
      if (option == name) flag = target;
    if (flag) {
      *flag = true;
      continue;
    }
    if (i + 1 >= argc) return fontUsage;
    const std::string value = argv[++i];
    bool ok = true;
    if (option == "--first" || option == "--last") {
      ok = parseInt(value, 0, 255, option == "--first" ? o.first : o.last);
    } else if (option == "--threshold") {
      ok = parseInt(value, 1, 255, o.threshold);
    } else if (option == "--fit") {
      ok = parseInt(value, 0, 8, o.fit);
    } else if (option == "--apostrophe-space") {
      ok = parseInt(value, 1, 8, o.apostropheSpace);
    } else if (option == "--bold") {
      const size_t comma = value.find(',');
      ok = comma == std::string::npos
               ? parseInt(value, 0, 128, o.boldX)
               : parseInt(value.substr(0, comma), 0, 128, o.boldX) &&
                     parseInt(value.substr(comma + 1), 0, 128, o.boldY);
      if (comma == std::string::npos) o.boldY = o.boldX;
    } else {
      return fontUsage;
    }
    if (!ok) return "font: " + option + " does not take \"" + value + "\"";
  }
  if (o.first > o.last) return "font: --first is above --last";
  return "";
}

// The FreeType library and one face at the asked size, released together.
struct OpenFace {
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  ~OpenFace() {
    if (face) FT_Done_Face(face);
    if (ft) FT_Done_FreeType(ft);
  }
};

std::string openFace(const FontOptions& o, OpenFace& f) {
  if (FT_Init_FreeType(&f.ft) != 0) return "font: FreeType did not start";
  if (FT_New_Face(f.ft, o.source.c_str(), 0, &f.face) != 0) {
    f.face = nullptr;
    return o.source + ": not a font FreeType can read";
  }
  if (!FT_IS_SCALABLE(f.face)) return o.source + ": not an outline font";
  if (FT_Set_Pixel_Sizes(f.face, static_cast<FT_UInt>(o.pixelsX), static_cast<FT_UInt>(o.pixelsY)) != 0)
    return o.source + ": cannot set the size " + o.size;
  FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
  return "";
}

// Loads and renders the glyph of `code` into the face's slot (thickened by --bold); false when
// the face has no such glyph.
bool renderGlyph(FT_Face face, const FontOptions& o, long code) {
  const uint32_t cp = codePoint(static_cast<int>(code));
  if (cp == 0) return false;
  FT_UInt index = FT_Get_Char_Index(face, cp);
  if (o.lining && code >= '0' && code <= '9') {
    std::string name = std::string(figureNames[code - '0']) + ".lnum";
    FT_UInt lined = FT_HAS_GLYPH_NAMES(face) ? FT_Get_Name_Index(face, name.c_str()) : 0;
    if (lined != 0) index = lined;
  }
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
  if ((o.boldX > 0 || o.boldY > 0) && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_EmboldenXY(&face->glyph->outline, o.boldX, o.boldY);
    // The thicker outline grows up and to the right; keep the glyph on its baseline.
    FT_Outline_Translate(&face->glyph->outline, -o.boldX / 2, -o.boldY / 2);
    face->glyph->advance.x += o.boldX;
  }
  return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

// The thresholded ink of a rendered glyph, and the columns the cell is fitted to.
struct Ink {
  bool any = false;
  int first = 0, end = 0;  // fitted columns of the ink box, [first, end)
};

// A bar's rows of less than half the ink of its fullest row are a ridge pixel or two caught at
// its end, a tick that makes a hyphen or an underscore read as another mark: they are cleared,
// and the cell is fitted to what is left.
void dropStrayTicks(Glyph& g, Ink& ink) {
  std::vector<int> perRow(static_cast<size_t>(g.rows), 0);
  int fullest = 0;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) perRow[r] += g.ink[static_cast<size_t>(r) * g.columns + c];
    fullest = std::max(fullest, perRow[r]);
  }
  ink.first = g.columns;
  ink.end = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      uint8_t& pixel = g.ink[static_cast<size_t>(r) * g.columns + c];
      if (perRow[r] * 2 < fullest) pixel = 0;
      if (pixel) ink.first = std::min(ink.first, c), ink.end = std::max(ink.end, c + 1);
    }
}

// Turns the slot's coverage into ink: a coverage of at least the threshold, and the ridge of a
// thin stroke; a small mark too faint for both keeps its strongest pixels, and is then grown.
Ink thresholdGlyph(const FT_GlyphSlot slot, const FontOptions& o, long code, Glyph& g) {
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.rows = static_cast<int>(bm.rows);
  g.columns = static_cast<int>(bm.width);
  g.ink.assign(static_cast<size_t>(g.rows) * g.columns, 0);
  static const char smallMarks[] = ".,:;'\"";
  const bool smallMark = std::strchr(smallMarks, static_cast<int>(code)) != nullptr;
  // The comma's and the semicolon's thin tails take half the coverage, or a semicolon could
  // come out as a colon.
  const long glyphThreshold = code == ',' || code == ';' ? (o.threshold + 1) / 2 : o.threshold;
  Ink ink;
  ink.first = g.columns;  // the thresholded ink's columns, tighter than the bitmap
  int ridgeFirst = g.columns, ridgeEnd = 0;
  auto coverageAt = [&](int r, int c) -> int {
    if (r < 0 || c < 0 || r >= g.rows || c >= g.columns) return 0;
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    return bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[c >> 3] >> (7 - (c & 7))) & 1) * 255
                                               : src[c];
  };
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      // A one-pixel stem that falls between two pixels covers each about half: the stronger
      // of the two (the left or upper one on a tie) still becomes ink, so d and q keep their
      // stems instead of both reading as c. The small marks are grown below instead, which
      // keeps the two dots of a colon or the two ticks of a quote apart.
      const int coverage = coverageAt(r, c);
      const int left = coverageAt(r, c - 1), right = coverageAt(r, c + 1);
      const int up = coverageAt(r - 1, c), down = coverageAt(r + 1, c);
      const bool ridge =
          !smallMark && coverage * 2 >= glyphThreshold &&
          ((coverage >= left && coverage > right && left < glyphThreshold) ||
           (coverage >= up && coverage > down && up < glyphThreshold));
      if (coverage >= glyphThreshold || ridge) {
        g.ink[static_cast<size_t>(r) * g.columns + c] = 1;
        ink.any = true;
        if (!ridge || coverage >= glyphThreshold) {
          ink.first = std::min(ink.first, c);
          ink.end = std::max(ink.end, c + 1);
        } else {
          ridgeFirst = std::min(ridgeFirst, c);
          ridgeEnd = std::max(ridgeEnd, c + 1);
        }
      }
    }
  }
  // The cell is fitted to the full-coverage ink; ridge pixels outside it are cut off, so a
  // faint tip never widens a cell. A glyph of faint strokes only is fitted to them.
  if (ink.end == 0 && ridgeEnd > 0) ink.first = ridgeFirst, ink.end = ridgeEnd;
  if (!ink.any && smallMark) {
    // A mark too faint for the threshold keeps its strongest pixels, to be grown below.
    int strongest = 0;
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.columns; ++c) strongest = std::max(strongest, coverageAt(r, c));
    for (int r = 0; r < g.rows && strongest > 0; ++r)
      for (int c = 0; c < g.columns; ++c)
        if (coverageAt(r, c) * 2 >= strongest) {
          g.ink[static_cast<size_t>(r) * g.columns + c] = 1;
          ink.any = true;
          ink.first = std::min(ink.first, c);
          ink.end = std::max(ink.end, c + 1);
        }
  }
  if (ink.any && smallMark) {
    growSmallMarks(g);
    ink.first = 0;  // the grown ink box is tight
    ink.end = g.columns;
  }
  if (ink.any && (code == '-' || code == '_')) dropStrayTicks(g, ink);
  return ink;
}

// A dot in the zero's counter tells it from the capital O: 2x2 in the middle of the counter on
// the middle row, or, in a counter too narrow to leave a blank column on each side, one column
// wide and three rows high, so that it never merges with the ring.
void dotZero(Glyph& g, const Ink& ink) {
  int top = g.rows, bottom = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = ink.first; c < ink.end; ++c)
      if (g.ink[static_cast<size_t>(r) * g.columns + c]) top = std::min(top, r), bottom = std::max(bottom, r);
  auto at = [&](int r, int c) -> uint8_t& { return g.ink[static_cast<size_t>(r) * g.columns + c]; };
  int r = (top + bottom) / 2, c = (ink.first + ink.end) / 2 - 1, width = 2, height = 2;
  // The counter on the middle row: the blank run between the ink left and right of the dot.
  int wallLeft = c, wallRight = c + 1;
  while (wallLeft >= ink.first && !at(r, wallLeft)) --wallLeft;
  while (wallRight < ink.end && !at(r, wallRight)) ++wallRight;
  if (wallLeft >= ink.first && wallRight < ink.end) {
    const int counter = wallRight - wallLeft - 1;
    if (counter < 4) width = 1, height = 3, r -= 1;
    c = wallLeft + 1 + (counter - width) / 2;
  }
  for (int dr = 0; dr < height; ++dr)
    for (int dc = 0; dc < width; ++dc)
      if (r + dr >= 0 && r + dr < g.rows && c + dc >= 0 && c + dc < g.columns) at(r + dr, c + dc) = 1;
}

// Glyph ink as points (row from the baseline downwards, column from the pen origin), for the
// mends below, which may grow the ink box on any side.
using Point = std::pair<int, int>;
struct Box {
  int top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
};

std::set<Point> pointsOf(const Glyph& g) {
  std::set<Point> points;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c)
      if (g.ink[static_cast<size_t>(r) * g.columns + c]) points.insert({r - g.top, g.left + c});
  return points;
}

Box boxOf(const std::set<Point>& points) {
  Box b;
  for (auto [y, x] : points)
    b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y), b.left = std::min(b.left, x),
    b.right = std::max(b.right, x);
  return b;
}

void setPoints(Glyph& g, Ink& ink, const std::set<Point>& points) {
  if (points.empty()) return;
  const Box b = boxOf(points);
  g.top = -b.top;
  g.left = b.left;
  g.rows = b.bottom - b.top + 1;
  g.columns = b.right - b.left + 1;
  g.ink.assign(static_cast<size_t>(g.rows) * g.columns, 0);
  for (auto [y, x] : points) g.ink[static_cast<size_t>(y - b.top) * g.columns + (x - b.left)] = 1;
  ink.any = true;
  ink.first = 0;
  ink.end = g.columns;
}

// The 8-connected marks of a set of points, left to right.
std::vector<std::set<Point>> marksOf(const std::set<Point>& points) {
  std::vector<std::set<Point>> marks;
  std::set<Point> left = points;
  while (!left.empty()) {
    std::set<Point> mark;
    std::vector<Point> todo = {*left.begin()};
    left.erase(left.begin());
    while (!todo.empty()) {
      const auto [y, x] = todo.back();
      todo.pop_back();
      mark.insert({y, x});
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          auto it = left.find({y + dy, x + dx});
          if (it != left.end()) todo.push_back(*it), left.erase(it);
        }
    }
    marks.push_back(mark);
  }
  std::sort(marks.begin(), marks.end(),
            [](const std::set<Point>& a, const std::set<Point>& b) { return boxOf(a).left < boxOf(b).left; });
  return marks;
}

// Code page 437's letters with a grave or an acute accent, and their bare letters.
bool isGraveLetter(long code) {
  return code == 0x85 || code == 0x8A || code == 0x8D || code == 0x95 || code == 0x97;
}
char accentBase(long code) {
  switch (code) {
    case 0x85: case 0xA0: return 'a';
    case 0x8A: case 0x82: return 'e';
    case 0x8D: case 0xA1: return 'i';
    case 0x95: case 0xA2: return 'o';
    case 0x97: case 0xA3: return 'u';
    case 0x90: return 'E';
    default: return 0;
  }
}

// Code page 437's letters with a diaeresis, and their bare letters.
char diaeresisBase(long code) {
  switch (code) {
    case 0x84: return 'a';
    case 0x8E: return 'A';
    case 0x89: return 'e';
    case 0x94: return 'o';
    case 0x99: return 'O';
    case 0x81: return 'u';
    case 0x9A: return 'U';
    case 0x98: return 'y';
    default: return 0;
  }
}

// Mends for typing faces whose glyphs a learner could take for others (see the font table):
// bars two pixels beyond the capital I's stem at its top and foot; on the l, a tail turning up
// to the right instead of a foot serif; the 1 without its foot serif; the grave accent drawn
// as a stroke down to the right from the apostrophe's top; the tilde drawn as a wave on the
// hyphen's row; a tail under the comma and the semicolon. Each works on the glyph's ink as it
// was thresholded, and the ones drawn anew take their place and size from glyphs cut before.
void mendGlyph(long code, const FontOptions& o, const std::vector<Glyph>& glyphs, Glyph& g, Ink& ink) {
  auto done = [&](long c) { return c >= o.first && c < code && glyphs[static_cast<size_t>(c - o.first)].rows > 0; };
  auto pointsOfCode = [&](long c) { return pointsOf(glyphs[static_cast<size_t>(c - o.first)]); };
  std::set<Point> points = pointsOf(g);
  if (code == 'I' && o.serifI && !points.empty()) {
    const Box b = boxOf(points);
    for (int x = b.left - 2; x <= b.right + 2; ++x) points.insert({b.top, x}), points.insert({b.bottom, x});
  } else if ((code == 'l' && o.tailedL) || (code == '1' && o.bareOne)) {
    if (points.empty()) return;
    const Box b = boxOf(points);
    const int middle = (b.top + b.bottom) / 2;
    int stemLeft = INT32_MAX, stemRight = INT32_MIN;
    for (auto [y, x] : points)
      if (y == middle) stemLeft = std::min(stemLeft, x), stemRight = std::max(stemRight, x);
    if (code == 'l') {
      // The foot serif goes; the stem ends in a tail turning up to the right.
      for (auto it = points.begin(); it != points.end();)
        it = it->first == b.bottom && (it->second < stemLeft || it->second > stemRight) ? points.erase(it) : std::next(it);
      points.insert({b.bottom, stemRight + 1});
      points.insert({b.bottom, stemRight + 2});
      points.insert({b.bottom - 1, stemRight + 2});
    } else {
      // A bare one: its foot serif goes, the stem stands alone under its flag.
      for (auto it = points.begin(); it != points.end();)
        it = it->first >= b.bottom - 1 && (it->second < stemLeft || it->second > stemRight) ? points.erase(it) : std::next(it);
    }
  } else if (code == '`' && o.drawnGrave && done('\'')) {
    const Box a = boxOf(pointsOfCode('\''));
    const int n = std::max(4, std::min(6, a.bottom - a.top + 2));
    points.clear();
    for (int i = 0; i < n; ++i) points.insert({a.top + i, i}), points.insert({a.top + i, i + 1});
  } else if (code == '~' && o.drawnTilde && done('-')) {
    const Box h = boxOf(pointsOfCode('-'));
    const int width = std::max(6, h.right - h.left + 2);
    const int thick = std::max(2, h.bottom - h.top + 1);
    const int middle = (h.top + h.bottom) / 2 - 1, amplitude = std::max(1, thick / 2);
    points.clear();
    for (int c = 0; c < width; ++c) {
      const double phase = 6.283185307179586 * c / (width - 1);
      const int y = middle - static_cast<int>(std::lround(amplitude * std::sin(phase)));
      for (int k = 0; k < thick; ++k) points.insert({y + k, h.left + c});
    }
  } else if (const char base = accentBase(code); base != 0 && done(base) && !points.empty()) {
    // A grave or acute letter: its bare letter (the i without its dot) under an accent drawn
    // as a stroke down to the right (grave) or up to the right (acute) in the box the face's
    // own accent took, so that the two read apart at the smallest sizes.
    std::set<Point> letter = pointsOfCode(base);
    if (base == 'i') {
      const std::vector<std::set<Point>> marks = marksOf(letter);
      if (marks.size() > 1) {
        const std::set<Point>* dot = &marks[0];
        for (const auto& m : marks)
          if (boxOf(m).top < boxOf(*dot).top) dot = &m;
        for (const Point& pt : *dot) letter.erase(pt);
      }
    }
    const Box l = boxOf(letter);
    std::set<Point> accent;
    for (const Point& pt : points)
      if (pt.first < l.top - 0) accent.insert(pt);
    Box a = boxOf(accent);
    if (accent.empty() || a.bottom >= l.top) {
      const int h = std::max(2, (l.bottom - l.top + 1) / 3);
      a.bottom = l.top - 2, a.top = a.bottom - h + 1;
      a.left = (l.left + l.right) / 2 - h / 2, a.right = a.left + h;
    }
    // At least 3 rows by 4 columns: the two strokes then stand two columns apart at both ends.
    const int height = std::max(3, a.bottom - a.top + 1), width = std::max(4, a.right - a.left + 1);
    a.top = a.bottom - height + 1;
    const bool grave = isGraveLetter(code);
    points = letter;
    for (int i = 0; i < height; ++i) {
      const int step =
          static_cast<int>(std::lround(static_cast<double>(i) * (width - 2) / (height - 1)));
      const int x = grave ? a.left + step : a.left + (width - 2) - step;
      points.insert({a.top + i, x}), points.insert({a.top + i, x + 1});
    }
  } else if (const char bare = diaeresisBase(code);
             bare != 0 && done(bare) && !points.empty() && !pointsOfCode(bare).empty()) {
    // Every face: a diaeresis whose two dots ran together at a small size (an A under a
    // bar) is parted at its middle.
    const int letterTop = boxOf(pointsOfCode(bare)).top;
    std::set<Point> accent;
    for (const Point& pt : points)
      if (pt.first < letterTop) accent.insert(pt);
    const std::vector<std::set<Point>> marks = marksOf(accent);
    if (marks.size() != 1) return;
    const Box a = boxOf(marks[0]);
    const int width = a.right - a.left + 1;
    if (width < 3) return;
    // The middle column, or the middle two of an even width, goes; a narrow mark grows a
    // column outwards on each side, so that each dot keeps two.
    const int to = a.left + width / 2, from = width % 2 == 0 ? to - 1 : to;
    for (auto it = points.begin(); it != points.end();)
      it = it->first >= a.top && it->first <= a.bottom && it->second >= from && it->second <= to
               ? points.erase(it)
               : std::next(it);
    if (width < 5)
      for (const Point& pt : marks[0]) {
        if (pt.second == a.left) points.insert({pt.first, a.left - 1});
        if (pt.second == a.right) points.insert({pt.first, a.right + 1});
      }
  } else if ((code == ',' || code == ';') && o.commaTail && !points.empty()) {
    const std::vector<std::set<Point>> marks = marksOf(points);
    Box low;
    for (const auto& m : marks)
      if (boxOf(m).bottom > low.bottom || low.bottom == INT32_MIN) low = boxOf(m);
    points.insert({low.bottom + 1, low.left + 1});
    points.insert({low.bottom + 1, low.left});
    points.insert({low.bottom + 2, low.left});
    points.insert({low.bottom + 2, low.left - 1});
  } else {
    return;
  }
  setPoints(g, ink, points);
}

// The format has no separate advance: a cell's width is also its step. Keep the face's advance
// as the step and slide an overhanging glyph (italics, scripts) into its cell; only ink wider
// than the advance widens the cell. --fit makes the cell the ink plus its blank columns.
void placeInCell(Glyph& g, const Ink& ink, int advance, long fit) {
  const int inkLeft = ink.any ? g.left + ink.first : 0;
  const int inkRight = ink.any ? g.left + ink.end : 0;
  if (!ink.any) {
    g.width = advance;
    g.originX = 0;
  } else if (fit >= 0) {
    g.width = inkRight - inkLeft + static_cast<int>(fit);
    g.originX = -inkLeft;
  } else if (inkRight - inkLeft <= advance) {
    g.width = advance;
    g.originX = inkLeft < 0 ? -inkLeft : (inkRight > advance ? advance - inkRight : 0);
  } else {
    g.width = inkRight - inkLeft;
    g.originX = -inkLeft;
  }
  if (!ink.any) {
    g.rows = g.columns = 0;
    g.ink.clear();
  }
}

// The nominal width: the zero's, else the mean of the glyphs; 0 when there is no glyph.
int nominalWidth(const std::vector<Glyph>& glyphs, long first, long last) {
  if ('0' >= first && '0' <= last) {
    const int zero = glyphs[static_cast<size_t>('0' - first)].width;
    if (zero != 0) return zero;
  }
  long sum = 0, n = 0;
  for (const Glyph& g : glyphs) {
    if (g.width > 0) {
      sum += g.width;
      ++n;
    }
  }
  return n == 0 ? 0 : static_cast<int>((sum + n / 2) / n);
}

// The GFT bytes of the glyphs (layout at the top of this file); empty when a field overflows.
Bytes writeGft(const std::vector<Glyph>& glyphs, const FontOptions& o, int ascent, int descent,
               int nominal) {
  const int height = ascent + descent;
  // The kit holds the glyphs in one 16-bit-wide image, each glyph padded to a byte.
  long stripWidth = 0, loadedStripWidth = 0;
  for (const Glyph& g : glyphs) {
    stripWidth += g.width;
    loadedStripWidth += (g.width + 7) / 8 * 8;
  }
  const long bytesPerRow = std::max(1L, (stripWidth + 7) / 8);
  const size_t tableOffset = 84;
  const size_t tableEntries = static_cast<size_t>(o.last - o.first + 2);
  const size_t bitmapOffset = tableOffset + 2 * tableEntries;
  if (loadedStripWidth > 0x7FFF || bytesPerRow > 0x7FFF || height > 0x7FFF) return {};

  Bytes gft(bitmapOffset + static_cast<size_t>(bytesPerRow) * height, 0);
  putU16(gft, 36, static_cast<uint16_t>(o.first));
  putU16(gft, 38, static_cast<uint16_t>(o.last));
  putU16(gft, 42, static_cast<uint16_t>(ascent));
  putU16(gft, 46, static_cast<uint16_t>(descent));
  putU16(gft, 52, static_cast<uint16_t>(nominal));
  putU16(gft, 72, static_cast<uint16_t>(tableOffset));
  putU16(gft, 76, static_cast<uint16_t>(bitmapOffset));
  putU16(gft, 80, static_cast<uint16_t>(bytesPerRow));
  putU16(gft, 82, static_cast<uint16_t>(height));
  long column = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    putU16(gft, tableOffset + 2 * i, static_cast<uint16_t>(column));
    const Glyph& g = glyphs[i];
    for (int r = 0; r < g.rows; ++r) {
      int y = ascent - g.top + r;
      if (y < 0 || y >= height) continue;  // below the line: cut
      for (int c = 0; c < g.columns; ++c) {
        if (!g.ink[static_cast<size_t>(r) * g.columns + c]) continue;
        long x = column + g.originX + g.left + c;
        if (x < column || x >= column + g.width) continue;
        gft[bitmapOffset + static_cast<size_t>(y) * bytesPerRow + (x >> 3)] |=
            static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    column += g.width;
  }
  putU16(gft, tableOffset + 2 * glyphs.size(), static_cast<uint16_t>(column));
  return gft;
}

}  // namespace

int packFont(int argc, char** argv) {
  FontOptions o;
  std::string error = parseFontOptions(argc, argv, o);
  if (!error.empty()) return packFail(error);
  OpenFace f;
  error = openFace(o, f);
  if (!error.empty()) return packFail(error);

  // The face's rounded ascender and descender, widened by any glyph that reaches further.
  int ascent = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-f.face->size->metrics.descender + 63) >> 6);
  std::vector<Glyph> glyphs(static_cast<size_t>(o.last - o.first + 1));
  for (long code = o.first; code <= o.last; ++code) {
    Glyph& g = glyphs[static_cast<size_t>(code - o.first)];
    if (!renderGlyph(f.face, o, code)) continue;
    const int advance = static_cast<int>((f.face->glyph->advance.x + 32) >> 6);
    Ink ink = thresholdGlyph(f.face->glyph, o, code, g);
    if (ink.any && o.dottedZero && code == '0') dotZero(g, ink);
    mendGlyph(code, o, glyphs, g, ink);
    placeInCell(g, ink, advance, o.fit);
    if (code == '\'' && o.apostropheSpace > 0 && g.width > 0) {
      // Blank columns on both sides: two apostrophes in a row then stand apart from a double quote.
      g.width += static_cast<int>(o.apostropheSpace);
      g.originX += static_cast<int>(o.apostropheSpace / 2);
    }
    // The height is the ASCII glyphs' (they come first): a capital's accent that reaches above
    // them sinks the glyph into the line, so text beyond ASCII never moves the lines the
    // program has always drawn.
    if (ink.any && code >= 128 && g.top > ascent) g.top = ascent;
    if (ink.any && code < 128) {
      ascent = std::max(ascent, g.top);
      descent = std::max(descent, g.rows - g.top);
    }
  }

  const int nominal = nominalWidth(glyphs, o.first, o.last);
  if (nominal == 0)
    return packFail(o.source + ": no glyph of the range " + std::to_string(o.first) + ".." +
                    std::to_string(o.last) + " is in the face");
  const Bytes gft = writeGft(glyphs, o, ascent, descent, nominal);
  if (gft.empty()) return packFail(o.source + ": the font is too large at " + o.size + " pixels");
  if (!writeFileAtomic(o.out, gft, error)) return packFail(error);
  return 0;
}
