// SPDX-License-Identifier: GPL-3.0-or-later
// Small writers of test data, byte by byte: resource libraries, GFT fonts and GIF pictures,
// and a temporary directory that cleans up after itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A fresh directory under the system's temporary folder, removed with its files at the end.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const Bytes& bytes);
Bytes bytesOf(const std::string& text);

// The 12-character directory name of a member ("info.ini" -> "INFO    .INI").
std::string storedName(const std::string& name);

struct Member {
  std::string name;
  Bytes data;
};
// A library: 128-byte header with the magic and the count, the directory in the order given,
// then the members' bytes one after the other.
Bytes makeLibrary(const std::vector<Member>& members);

// A GFT font. widths[i] is the width of character first + i (0: no glyph); the glyphs sit
// side by side in the bitmap, `ink(c, x, y)` tells which of their pixels are set.
struct GftSpec {
  uint16_t first = 'a';
  uint16_t last = 'b';
  uint16_t height = 4;
  uint16_t ascent = 3;
  uint16_t descent = 1;
  uint16_t nominalWidth = 4;
  std::vector<uint16_t> widths = {3, 3};
  bool (*ink)(int c, int x, int y) = nullptr;  // nullptr: every pixel is ink
};
Bytes makeGft(const GftSpec& spec);

// A GIF through giflib's encoder: a logical screen of screenW x screenH with a global map,
// one image at (left, top) of imageW x imageH whose rows come from `indexes` (row-major),
// written interlaced when asked.
struct GifSpec {
  int screenW = 4, screenH = 4;
  int left = 0, top = 0, imageW = 4, imageH = 4;
  bool interlaced = false;
  int background = 0;
  std::vector<uint8_t> palette;  // RGB triples; a power of two entries (2..256)
  bool localMap = false;         // put the map on the image instead of the screen
  Bytes indexes;
};
Bytes makeGif(const GifSpec& spec);

// One member of a built library, read whole; false when the library or the member is missing.
bool readLibraryFile(const std::string& library, const std::string& member, std::string& out);

}  // namespace fixtures
