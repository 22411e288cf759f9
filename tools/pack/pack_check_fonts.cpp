// SPDX-License-Identifier: GPL-3.0-or-later
#include "pack_check_fonts.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "kit/layout.h"
#include "pack_read.h"

namespace {

bool isTypingFont(const std::string& member) {
  std::string upper;
  for (char ch : member) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  int n = 0;
  char tail = 0;
  // The length test forces three digits: FONT010.GFT has 11 characters and passes, FONT10.GFT has
  // 10 and does not.
  return std::sscanf(upper.c_str(), "FONT%3d.GF%c", &n, &tail) == 2 && tail == 'T' &&
         upper.size() == 11 && n >= 10 && n <= 19;
}

// Low byte first. There is no bounds check here, so callers must have compared the offset with the
// size.
uint16_t u16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// One character's cell: width, then its rows of ink as '#' and '.'.
struct Cell {
  int width = 0;
  std::vector<std::string> rows;
};

std::string printable(int code) {
  if (code == '"') return "'\"'";
  char utf8[8];
  if (code >= 128 && utf8FromCp437(static_cast<uint8_t>(code), utf8) > 0)
    return std::string("'") + utf8 + "'";
  return std::string("'") + static_cast<char>(code) + "'";
}

// Every 8-connected mark of a cell holds a solid 2x2 block.
bool marksAreSolid(const Cell& cell) {
  const int h = static_cast<int>(cell.rows.size()), w = cell.width;
  auto ink = [&](int r, int c) { return r >= 0 && c >= 0 && r < h && c < w && cell.rows[r][c] == '#'; };
  std::set<std::pair<int, int>> seen;
  bool anyMark = false;
  for (int r0 = 0; r0 < h; ++r0) {
    for (int c0 = 0; c0 < w; ++c0) {
      if (!ink(r0, c0) || seen.count({r0, c0})) continue;
      anyMark = true;
      bool solid = false;
      std::vector<std::pair<int, int>> todo = {{r0, c0}};
      seen.insert({r0, c0});
      while (!todo.empty()) {
        auto [r, c] = todo.back();
        todo.pop_back();
        // Testing each pixel as the top-left corner of a block is enough, since the fill visits
        // every pixel of the mark.
        if (ink(r, c + 1) && ink(r + 1, c) && ink(r + 1, c + 1)) solid = true;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if (ink(r + dr, c + dc) && seen.insert({r + dr, c + dc}).second) todo.push_back({r + dr, c + dc});
      }
      if (!solid) return false;
    }
  }
  // A cell without ink fails too.
  return anyMark;
}

// The fullest row of a bar's ink, and its sparest row that holds ink: a row under half the
// fullest is a stray tick beside the bar, which makes a hyphen or an underscore look like
// another mark.
std::pair<int, int> barRows(const Cell& cell) {
  int fullest = 0, sparest = 0;
  for (const std::string& row : cell.rows) {
    const int ink = static_cast<int>(std::count(row.begin(), row.end(), '#'));
    if (ink == 0) continue;
    fullest = std::max(fullest, ink);
    sparest = sparest == 0 ? ink : std::min(sparest, ink);
  }
  return {fullest, sparest};
}

// A cell cut to the columns that hold ink; its rows stay where they are on the baseline.
struct Ink {
  int width = 0;
  std::vector<std::string> rows;
  bool at(int r, int c) const {
    return r >= 0 && c >= 0 && r < static_cast<int>(rows.size()) && c < width && rows[r][c] == '#';
  }
};

Ink inkOf(const Cell& cell) {
  int first = cell.width, end = 0;
  for (const std::string& row : cell.rows)
    for (int c = 0; c < cell.width; ++c)
      if (row[c] == '#') first = std::min(first, c), end = std::max(end, c + 1);
  Ink ink;
  ink.width = std::max(0, end - first);
  for (const std::string& row : cell.rows) ink.rows.push_back(ink.width ? row.substr(first, ink.width) : "");
  return ink;
}

// Column c of `width` columns takes column c * ink.width / width: the narrower glyph's columns
// repeated evenly.
Ink stretched(const Ink& ink, int width) {
  Ink out;
  out.width = width;
  for (const std::string& row : ink.rows) {
    std::string wide;
    for (int c = 0; c < width; ++c) wide += row[static_cast<size_t>(c * ink.width / width)];
    out.rows.push_back(wide);
  }
  return out;
}

// Ink pixels of `a` with no ink of `b` in their own row within one column.
int unmatched(const Ink& a, const Ink& b) {
  int n = 0;
  for (int r = 0; r < static_cast<int>(a.rows.size()); ++r)
    for (int c = 0; c < a.width; ++c)
      if (a.at(r, c) && !b.at(r, c - 1) && !b.at(r, c) && !b.at(r, c + 1)) ++n;
  return n;
}

// The measure described with kConfusableMin.
int shapeDifference(const Cell& first, const Cell& second) {
  Ink a = inkOf(first), b = inkOf(second);
  if (a.width == 0 || b.width == 0) return a.width == b.width ? 0 : INT32_MAX;
  const int width = std::max(a.width, b.width);
  a = stretched(a, width);
  b = stretched(b, width);
  return unmatched(a, b) + unmatched(b, a);
}

// A character against a run of characters, as typed: neither is stretched; the count is the
// pixels that differ, at the horizontal offset where the two match best.
int typedDifference(const Cell& first, const Cell& second) {
  const Ink a = inkOf(first), b = inkOf(second);
  int best = INT32_MAX;
  for (int dx = -b.width; dx <= a.width; ++dx) {
    int n = 0;
    for (int r = 0; r < static_cast<int>(a.rows.size()); ++r)
      for (int c = std::min(0, dx); c < std::max(a.width, dx + b.width); ++c) n += a.at(r, c) != b.at(r, c - dx);
    best = std::min(best, n);
  }
  return best;
}

// The pairs a learner must tell apart while typing; "\"''" is the double quote against two
// apostrophes typed one after the other.
const char* const confusablePairs[] = {"0O", "1l", "1I", "lI", ",.", ";:", "'`", "-_", "-~",
                                       "_~", "!|", "5S", "2Z", "8B", "\"''"};
// Beyond ASCII (code page 437), where the font has both: e acute and grave, and the umlauts
// against their bare letters.
const char* const accentPairs[] = {"\x82\x8A", "\x81" "u", "\x84" "a", "\x94" "o"};

Cell cellOf(const std::map<int, Cell>& cells, const std::string& text) {
  Cell joined;
  for (char ch : text) {
    const Cell& cell = cells.at(static_cast<unsigned char>(ch));
    joined.rows.resize(cell.rows.size());
    for (size_t r = 0; r < cell.rows.size(); ++r) joined.rows[r] += cell.rows[r];
    joined.width += cell.width;
  }
  return joined;
}

std::string shown(const std::string& text) {
  if (text == "\"") return "'\"'";
  return text.size() == 1 ? printable(static_cast<unsigned char>(text[0])) : "\"" + text + "\"";
}

// The mean row of each column's ink; -1 for a blank column.
std::vector<double> columnCentres(const Ink& ink) {
  std::vector<double> centres;
  for (int c = 0; c < ink.width; ++c) {
    double sum = 0;
    int n = 0;
    for (int r = 0; r < static_cast<int>(ink.rows.size()); ++r)
      if (ink.at(r, c)) sum += r, ++n;
    centres.push_back(n ? sum / n : -1);
  }
  return centres;
}

std::pair<int, int> inkRows(const Ink& ink) {
  int top = -1, bottom = -1;
  for (int r = 0; r < static_cast<int>(ink.rows.size()); ++r)
    if (ink.rows[r].find('#') != std::string::npos) {
      if (top < 0) top = r;
      bottom = r;
    }
  return {top, bottom};
}

// A tilde is a wave: wider than high, at least three rows, no column inked from its top to its
// bottom (a T or a +), its left end below the crest of its first part and its right end above
// the trough of its last part (not a dash or a slope).
bool isWave(const Cell& cell) {
  const Ink ink = inkOf(cell);
  const auto [top, bottom] = inkRows(ink);
  if (top < 0 || bottom - top + 1 < 3 || ink.width < bottom - top + 1) return false;
  for (int c = 0; c < ink.width; ++c) {
    bool full = true;
    for (int r = top; r <= bottom; ++r) full = full && ink.at(r, c);
    if (full) return false;
  }
  const std::vector<double> centre = columnCentres(ink);
  const int w = ink.width;
  int crest = 0, trough = w - 1;
  for (int c = 0; c < w * 2 / 3; ++c)
    if (centre[c] >= 0 && centre[c] < centre[crest]) crest = c;
  for (int c = w / 3; c < w; ++c)
    if (centre[c] >= 0 && centre[c] > centre[trough]) trough = c;
  return crest < trough && centre[0] > centre[crest] + 0.5 && centre[w - 1] < centre[trough] - 0.5;
}

// A grave accent is one stroke running down to the right: at least two rows, the top row's ink
// left of the bottom row's, and the box's top-right and bottom-left corners blank (not a dot,
// a block or a hook).
bool isGrave(const Cell& cell) {
  const Ink ink = inkOf(cell);
  const auto [top, bottom] = inkRows(ink);
  if (top < 0 || bottom == top || ink.width < 2) return false;
  auto rowCentre = [&](int r) {
    double sum = 0;
    int n = 0;
    for (int c = 0; c < ink.width; ++c)
      if (ink.at(r, c)) sum += c, ++n;
    return sum / n;
  };
  return rowCentre(top) < rowCentre(bottom) && !ink.at(top, ink.width - 1) && !ink.at(bottom, 0);
}

}  // namespace

std::vector<std::string> typingFontFaults(const std::string& member, const Bytes& gft) {
  std::vector<std::string> faults;
  if (!isTypingFont(member)) return faults;
  if (gft.size() < 84) return {"too short for a font header"};
  const int first = u16(gft, 36), last = u16(gft, 38), height = u16(gft, 82);
  const size_t table = u16(gft, 72), bitmap = u16(gft, 76), bytesPerRow = u16(gft, 80);
  if (first > 32 || last < 126)
    return {"covers " + std::to_string(first) + ".." + std::to_string(last) + ", not 32..126"};
  const size_t entries = static_cast<size_t>(last - first + 2);
  if (table + 2 * entries > gft.size() || bitmap + bytesPerRow * height > gft.size())
    return {"its position table or bitmap passes the end of the member"};

  std::map<int, Cell> cells;
  for (int code = 32; code <= std::min(last, 255); ++code) {
    if (code == 127) continue;
    const size_t i = static_cast<size_t>(code - first);
    const int start = u16(gft, table + 2 * i), end = u16(gft, table + 2 * i + 2);
    Cell& cell = cells[code];
    cell.width = end > start ? end - start : 0;
    if (static_cast<size_t>(end) > bytesPerRow * 8) return {"a glyph lies beyond its bitmap rows"};
    for (int r = 0; r < height; ++r) {
      std::string row;
      for (int x = start; x < start + cell.width; ++x) {
        const uint8_t byte = gft[bitmap + static_cast<size_t>(r) * bytesPerRow + (x >> 3)];
        row += (byte & (0x80 >> (x & 7))) ? '#' : '.';
      }
      cell.rows.push_back(row);
    }
  }

  std::map<std::string, int> seen;  // bitmap -> first character that has it
  for (const auto& [code, cell] : cells) {
    if (code > 126) break;  // beyond ASCII a face may lack many, all alike
    std::string key = std::to_string(cell.width) + ":";
    for (const std::string& row : cell.rows) key += row + "/";
    auto [it, fresh] = seen.insert({key, code});
    if (!fresh)
      faults.push_back("characters " + printable(it->second) + " and " + printable(code) +
                       " have the same bitmap");
  }
  for (char mark : std::string(".,:;'\"")) {
    if (!marksAreSolid(cells[mark]))
      faults.push_back(printable(mark) + " has a mark of less than 2x2 pixels of ink");
  }
  for (const char* pair : confusablePairs) {
    const std::string a(pair, 1), b(pair + 1);
    const int difference = b.size() > 1 ? typedDifference(cellOf(cells, a), cellOf(cells, b))
                                        : shapeDifference(cellOf(cells, a), cellOf(cells, b));
    if (difference < kConfusableMin)
      faults.push_back(shown(a) + " and " + shown(b) + " differ in " + std::to_string(difference) +
                       " pixels of shape, fewer than " + std::to_string(kConfusableMin));
  }
  for (const char* pair : accentPairs) {
    const int a = static_cast<unsigned char>(pair[0]), b = static_cast<unsigned char>(pair[1]);
    if (cells[a].width == 0 || cells[b].width == 0) continue;
    const int difference = shapeDifference(cells[a], cells[b]);
    if (difference < kConfusableMin)
      faults.push_back(printable(a) + " and " + printable(b) + " differ in " +
                       std::to_string(difference) + " pixels of shape, fewer than " +
                       std::to_string(kConfusableMin));
  }
  if (!isWave(cells['~'])) faults.push_back("'~' is not a wave");
  if (!isGrave(cells['`'])) faults.push_back("'`' is not a stroke down to the right");
  for (char bar : std::string("-_")) {
    const auto [fullest, sparest] = barRows(cells[bar]);
    if (sparest * 2 < fullest)
      faults.push_back(printable(bar) + " has a stray tick: a row of " + std::to_string(sparest) +
                       " pixels beside a bar of " + std::to_string(fullest));
  }
  return faults;
}

std::vector<std::string> typingFontFaultsOf(LibraryHandle* library, const std::string& member) {
  if (!isTypingFont(member)) return {};
  Bytes gft;
  int32_t code = 0;
  // An unreadable member gives no faults here; checkFonts calls this only after the member has
  // loaded as a font.
  if (!readMember(library, member, gft, &code)) return {};
  return typingFontFaults(member, gft);
}
