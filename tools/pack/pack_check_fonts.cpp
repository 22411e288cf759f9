#include "pack_check_fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "pack_read.h"

namespace {

bool isTypingFont(const std::string& member) {
  std::string upper;
  for (char ch : member) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  int n = 0;
  char tail = 0;
  return std::sscanf(upper.c_str(), "FONT%3d.GF%c", &n, &tail) == 2 && tail == 'T' &&
         upper.size() == 11 && n >= 10 && n <= 19;
}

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
        if (ink(r, c + 1) && ink(r + 1, c) && ink(r + 1, c + 1)) solid = true;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if (ink(r + dr, c + dc) && seen.insert({r + dr, c + dc}).second) todo.push_back({r + dr, c + dc});
      }
      if (!solid) return false;
    }
  }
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
  for (int code = 32; code <= 126; ++code) {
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
  if (!readMember(library, member, gft, &code)) return {};
  return typingFontFaults(member, gft);
}
