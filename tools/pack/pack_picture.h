// Shared by the picture converter and the content check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack_util.h"

// The standard 16 colours (red, green, blue), the kit's colours at start.
extern const uint8_t standardPalette[48];

// A one-image GIF with a global colour map of `colours` entries (16 or 256).
bool encodeGif(int width, int height, const std::vector<uint8_t>& indexes,
               const uint8_t* palette, int colours, Bytes& out, std::string& error);
