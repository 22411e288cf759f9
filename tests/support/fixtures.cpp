// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fixtures.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "kit/kit.h"

namespace fixtures {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "quillkey-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = templ;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  // An empty vector may have a null data pointer, so nothing is written; fopen has already created
  // or emptied the file.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Splits at the first dot and gives exactly 12 characters, cut or padded with spaces: "les003.txt"
// becomes "LES003  .TXT". Without a dot the extension is three spaces.
std::string storedName(const std::string& name) {
  std::string base = name, ext;
  size_t dot = name.find('.');
  if (dot != std::string::npos) {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  auto upper = [](std::string s, size_t width) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.resize(width, ' ');
    return s;
  };
  return upper(base, 8) + "." + upper(ext, 3);
}

namespace {

// Low byte first; bits above the 16th are dropped, and the buffer must already reach past the
// place written.
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

}  // namespace

// A 128-byte header, 26 bytes of directory per member, then the members' data back to back. With
// two members the data starts at 128 + 52 = 180.
Bytes makeLibrary(const std::vector<Member>& members) {
  Bytes out(128 + 26 * members.size(), 0);
  put16(out, 0, 0xCA01);
  put16(out, 94, static_cast<uint32_t>(members.size()));
  size_t offset = out.size();
  for (size_t i = 0; i < members.size(); ++i) {
    size_t e = 128 + 26 * i;
    std::string name = storedName(members[i].name);
    for (size_t k = 0; k < 12; ++k) out[e + 1 + k] = static_cast<uint8_t>(name[k]);
    put32(out, e + 14, static_cast<uint32_t>(offset));
    put32(out, e + 18, static_cast<uint32_t>(members[i].data.size()));
    put16(out, e + 22, (44 << 9) | (3 << 5) | 14);
    put16(out, e + 24, (12 << 11) | (30 << 5));
    // Offsets count from the start of the file, so the data must be appended below in this same
    // order.
    offset += members[i].data.size();
  }
  for (const Member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

// Builds one bitmap strip holding all glyphs side by side, with a table of the column where each
// starts. A character without an entry in widths is 0 columns wide.
Bytes makeGft(const GftSpec& s) {
  const int count = s.last - s.first + 1;
  uint32_t columns = 0;
  for (int i = 0; i < count; ++i) columns += i < static_cast<int>(s.widths.size()) ? s.widths[i] : 0;
  // 17 columns take 3 bytes, and the spare one makes 4.
  const uint32_t rowBytes = (columns + 7) / 8 + 1;  // one spare byte, as real strips have
  const uint32_t posOffset = 84;
  const uint32_t bitmapOffset = posOffset + 2 * (count + 1);
  Bytes out(bitmapOffset + rowBytes * s.height, 0);
  put16(out, 36, s.first);
  put16(out, 38, s.last);
  put16(out, 42, s.ascent);
  put16(out, 46, s.descent);
  put16(out, 52, s.nominalWidth);
  put16(out, 72, posOffset);
  put16(out, 76, bitmapOffset);
  put16(out, 80, rowBytes);
  put16(out, 82, s.height);
  uint32_t column = 0;
  for (int i = 0; i <= count; ++i) {
    // The table has one entry more than there are glyphs: the last is the total width, so a
    // glyph's width is the next start minus its own.
    put16(out, posOffset + 2 * i, column);
    if (i == count) break;
    int w = i < static_cast<int>(s.widths.size()) ? s.widths[i] : 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < w; ++x) {
        if (s.ink == nullptr || s.ink(s.first + i, x, y)) {
          uint32_t bit = column + x;
          // The leftmost pixel is the highest bit: column 10 falls in byte 1 of the row with mask
          // 0x20.
          out[bitmapOffset + y * rowBytes + bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
      }
    }
    column += w;
  }
  return out;
}

namespace {

// giflib's output callback: UserData is the Bytes given to EGifOpen, and returning n tells the
// library that everything was written.
int collect(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

Bytes makeGif(const GifSpec& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, collect, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  int colours = static_cast<int>(s.palette.size() / 3);
  std::vector<GifColorType> entries(colours);
  for (int i = 0; i < colours; ++i) {
    entries[i] = {s.palette[3 * i], s.palette[3 * i + 1], s.palette[3 * i + 2]};
  }
  // giflib returns null unless the number of colours is a power of two.
  ColorMapObject* map = GifMakeMapObject(colours, entries.data());
  if (map == nullptr) throw std::runtime_error("bad palette size");
  bool ok = EGifPutScreenDesc(gif, s.screenW, s.screenH, 8, s.background,
                              s.localMap ? nullptr : map) == GIF_OK &&
            EGifPutImageDesc(gif, s.left, s.top, s.imageW, s.imageH, s.interlaced,
                             s.localMap ? map : nullptr) == GIF_OK;
  std::vector<int> order;
  // The encoder writes lines in the order it gets them, so an interlaced image must be fed in four
  // passes. A height of 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  if (s.interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int y = start[p]; y < s.imageH; y += step[p]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < s.imageH; ++y) order.push_back(y);
  }
  for (int y : order) {
    if (!ok) break;
    // The indexes are stored top to bottom, one byte a pixel, and must hold imageW * imageH of
    // them, whatever the order of writing.
    Bytes row(s.indexes.begin() + static_cast<long>(y) * s.imageW,
              s.indexes.begin() + static_cast<long>(y + 1) * s.imageW);
    ok = EGifPutLine(gif, row.data(), s.imageW) == GIF_OK;
  }
  // The encoder keeps its own copies of the map, so this one is freed whether or not the steps
  // above worked.
  GifFreeMapObject(map);
  // The close comes first in the condition so that it also runs, and frees the encoder, after an
  // earlier failure.
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("EGif failed");
  return out;
}

bool readLibraryFile(const std::string& library, const std::string& member, std::string& out) {
  out.clear();
  LibraryHandle lib{};
  if (openLibrary(1, library.c_str(), &lib, nullptr, 0) != 0) return false;
  LibraryEntry entry{};
  bool ok = findLibraryMember(&lib, member.c_str(), &entry, 0) == 0;
  // Reads in pieces because the length argument is 16 bits: 130000 bytes come as 60000, 60000 and
  // 10000. A read of nothing or an error ends the loop with false, leaving the part already read
  // in out; an empty member succeeds without a read.
  while (ok && out.size() < entry.size) {
    char chunk[60000];
    const uint32_t left = entry.size - static_cast<uint32_t>(out.size());
    const int32_t got = readLibraryMember(&lib, member.c_str(), static_cast<uint32_t>(out.size()),
                                          static_cast<uint16_t>(left > 60000 ? 60000 : left), chunk);
    ok = got > 0;
    if (ok) out.append(chunk, static_cast<size_t>(got));
  }
  closeLibrary(&lib);
  return ok;
}

}  // namespace fixtures
