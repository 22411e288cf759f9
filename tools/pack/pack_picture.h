// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the picture converter and the content check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "pack_util.h"

// The standard 16 colours (red, green, blue) that the kit starts with.
inline const uint8_t* const standardPalette = kitStandardPalette;

// A one-image GIF with a global colour map of `colours` entries (16 or 256).
bool encodeGif(int width, int height, const std::vector<uint8_t>& indexes,
               const uint8_t* palette, int colours, Bytes& out, std::string& error);
