// SPDX-License-Identifier: GPL-3.0-or-later
// 8-bit indexed PNG files: the framebuffer with its palette, as snapshots and tool output,
// and the reader the tests and tools use to look at them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels (one palette index per byte, rows `stride` bytes apart) with
// `colours` RGB palette entries (1..256). The file appears complete or not at all, by the
// rules of output_file.h. 0, or -1 with *error set ("PATH: reason").
int16_t writeIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                        int stride, const uint8_t* palette, int colours, std::string* error);

struct IndexedPng {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width x height indexes, one byte each
  std::vector<uint8_t> palette;  // 3 bytes per entry
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a palette PNG of any bit depth (expanded to one byte per pixel). 0, or -1 with
// *error set (not a PNG, not indexed, damaged).
int16_t readIndexedPng(const std::string& path, IndexedPng* out, std::string* error);
