// SPDX-License-Identifier: GPL-3.0-or-later
// The forgiving count of a typed line: the typed text aligned with the expected one by the
// fewest insertions, deletions and substitutions, so that a skipped word costs its own
// characters rather than everything after it.
#pragma once

#include <cstdint>

constexpr int maxAlignedLine = 127;

struct LineAlignment {
  int16_t errors;                           // insertions + deletions + substitutions
  uint8_t expectedOk[maxAlignedLine + 1];   // 1: the expected character was typed as it is
  uint8_t typedOk[maxAlignedLine + 1];      // 1: the typed character matches its partner
  uint8_t partner[maxAlignedLine + 1];      // per expected character: 1 + the index of the
                                            // typed one aligned with it, 0 when it was missed
};

// typed[0 .. typedLength - 1] against expected[0 .. expectedLength - 1] (each at most 127; case
// counts). Among alignments of equal cost, a match is taken before a substitution and a
// substitution before a missed or an extra character, so a gap falls as late as it can.
// openEnd: the line is still being typed, and the expected characters after the typed ones
// cost nothing yet (they are not marked right either). Makes no allocation.
void alignLine(const char* typed, int16_t typedLength, const char* expected,
               int16_t expectedLength, LineAlignment& out, bool openEnd = false);
