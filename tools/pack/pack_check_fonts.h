// SPDX-License-Identifier: GPL-3.0-or-later
// Readability checks of the typing fonts (FONT010.GFT to FONT019.GFT), for `check`.
#pragma once

#include <string>
#include <vector>

#include "pack_util.h"

// The faults of a typing font member's bytes, one line each; none for another member name
// or a good font. Characters 32..126 must all have different bitmaps (a missing or merged
// glyph cannot be told from its twin), and every mark of the full stop, comma, colon,
// semicolon, apostrophe and double quote must hold a solid 2x2 block of ink, and no row of the
// hyphen or the underscore may hold less than half the ink of its fullest row (a stray tick);
// the confusable pairs and the shapes of '~' and '`' are held to the rules below.
std::vector<std::string> typingFontFaults(const std::string& member, const Bytes& gft);

// How far two glyphs differ in shape rather than in width: both are cut to the columns that
// hold ink (their rows stay on the baseline), the narrower is stretched to the wider's width by
// repeating its columns evenly, and the count is the ink pixels of either that have no ink of
// the other in the same row within one column. A wider or narrower copy of a glyph scores
// about 0; a dot in a zero, a flag on a one, the bars of a serifed I score their pixels.
// The double quote is held against two apostrophes as typed, unstretched: the pixels that
// differ where the two match best.
// A typing font's confusable pairs (0 O, 1 l I, , ., ; :, ' `, - _ ~, ! |, 5 S, 2 Z, 8 B, and the
// double quote against two apostrophes) must score at least kConfusableMin in every class it
// is cut for. Its '~' must be a wave and its '`' a stroke down to the right.
constexpr int kConfusableMin = 4;

struct LibraryHandle;
// The same for a member of an open library; a member that cannot be read gives no fault here
// (the font loader's check names it).
std::vector<std::string> typingFontFaultsOf(LibraryHandle* library, const std::string& member);
