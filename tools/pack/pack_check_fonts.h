// Readability checks of the typing fonts (FONT010.GFT to FONT019.GFT), for `check`.
#pragma once

#include <string>
#include <vector>

#include "pack_util.h"

// The faults of a typing font member's bytes, one line each; none for another member name
// or a good font. Characters 32..126 must all have different bitmaps (a missing or merged
// glyph cannot be told from its twin), and every mark of the full stop, comma, colon,
// semicolon, apostrophe and double quote must hold a solid 2x2 block of ink, and no row of the
// hyphen or the underscore may hold less than half the ink of its fullest row (a stray tick).
std::vector<std::string> typingFontFaults(const std::string& member, const Bytes& gft);

struct LibraryHandle;
// The same for a member of an open library; a member that cannot be read gives no fault here
// (the font loader's check names it).
std::vector<std::string> typingFontFaultsOf(LibraryHandle* library, const std::string& member);
