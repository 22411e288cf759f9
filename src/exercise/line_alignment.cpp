// SPDX-License-Identifier: GPL-3.0-or-later
// The edit distance of one typed line, with the alignment traced back from its table.
#include "exercise/line_alignment.h"

#include <cstring>

namespace {

constexpr int side = maxAlignedLine + 1;
// The table lives here once: a line is aligned on every key of a Guided Normal line.
uint8_t cost[side][side];

int16_t clampLength(int16_t n) {
  return n < 0 ? 0 : (n > maxAlignedLine ? static_cast<int16_t>(maxAlignedLine) : n);
}

}  // namespace

void alignLine(const char* typed, int16_t typedLength, const char* expected,
               int16_t expectedLength, LineAlignment& out, bool openEnd) {
  const int16_t m = clampLength(typedLength), n = clampLength(expectedLength);
  std::memset(&out, 0, sizeof out);
  // cost[i][j]: expected[i ..] against typed[j ..]; at most 127, so a byte holds it. Traced
  // from the start with matches first, a gap falls as late as it can: "the sat" for "the cat
  // sat" misses "cat ", not " cat".
  for (int i = 0; i <= n; ++i) cost[i][m] = static_cast<uint8_t>(openEnd ? 0 : n - i);
  for (int j = 0; j <= m; ++j) cost[n][j] = static_cast<uint8_t>(m - j);
  for (int i = n - 1; i >= 0; --i) {
    for (int j = m - 1; j >= 0; --j) {
      const int diagonal = cost[i + 1][j + 1] + (expected[i] == typed[j] ? 0 : 1);
      const int missed = cost[i + 1][j] + 1, extra = cost[i][j + 1] + 1;
      int best = diagonal < missed ? diagonal : missed;
      if (extra < best) best = extra;
      cost[i][j] = static_cast<uint8_t>(best);
    }
  }
  out.errors = cost[0][0];
  int i = 0, j = 0;
  while (j < m || (i < n && !openEnd)) {
    if (i < n && j < m) {
      const bool same = expected[i] == typed[j];
      if (cost[i][j] == cost[i + 1][j + 1] + (same ? 0 : 1)) {
        out.expectedOk[i] = out.typedOk[j] = same ? 1 : 0;
        out.partner[i] = static_cast<uint8_t>(j + 1);
        ++i, ++j;
        continue;
      }
    }
    if (i < n && cost[i][j] == cost[i + 1][j] + 1) {
      ++i;  // an expected character not typed
    } else {
      ++j;  // a character typed that the text does not have
    }
  }
}
