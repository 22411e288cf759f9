// SPDX-License-Identifier: GPL-3.0-or-later
// GIF pictures, decoded with giflib straight from a library member.
//
// giflib leaves the checks to its caller, so they are all here: the logical screen and the
// image must be 1..kitGifMaxSide on each side, the image needs a colour map (its own or the
// global one), every index must lie inside that map, and the image rectangle is clipped to
// the screen. Only the first image of a file is used; the decoder is closed on every path.
#include <gif_lib.h>

#include <cstring>

#include "kit/kit.h"

namespace {

struct Source {
  std::FILE* file;
  uint32_t remaining;  // bytes of the member not yet handed to the decoder
};

int readSource(GifFileType* gif, GifByteType* buffer, int count) {
  auto* src = static_cast<Source*>(gif->UserData);
  if (count <= 0) return 0;
  uint32_t want = static_cast<uint32_t>(count);
  if (want > src->remaining) want = src->remaining;
  size_t got = want == 0 ? 0 : std::fread(buffer, 1, want, src->file);
  src->remaining -= static_cast<uint32_t>(got);
  return static_cast<int>(got);
}

// An open decoder positioned after the first image descriptor.
struct Decoder {
  Source source {};
  GifFileType* gif = nullptr;

  ~Decoder() {
    if (gif != nullptr) {
      int error = 0;
      DGifCloseFile(gif, &error);
    }
  }

  const ColorMapObject* imageMap() const {
    return gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
  }
};

bool sideOk(int v) { return v >= 1 && v <= kitGifMaxSide; }

int16_t openDecoder(LibraryHandle* library, const char* member, Decoder* d) {
  LibraryEntry entry {};
  int16_t rc = openLibraryMember(library, member, &entry);
  if (rc < 0) return rc;
  d->source = {library->file, entry.size};
  int error = 0;
  d->gif = DGifOpen(&d->source, readSource, &error);
  if (d->gif == nullptr) return kitErrGif;
  if (!sideOk(d->gif->SWidth) || !sideOk(d->gif->SHeight)) return kitErrGif;
  return 0;
}

// Skips extensions up to the first image and reads its descriptor.
int16_t seekFirstImage(Decoder* d) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(d->gif, &type) == GIF_ERROR) return kitErrGif;
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type != EXTENSION_RECORD_TYPE) return kitErrGif;  // the file ends without an image
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(d->gif, &code, &block) == GIF_ERROR) return kitErrGif;
    while (block != nullptr) {
      if (DGifGetExtensionNext(d->gif, &block) == GIF_ERROR) return kitErrGif;
    }
  }
  if (DGifGetImageDesc(d->gif) == GIF_ERROR) return kitErrGif;
  const GifImageDesc& im = d->gif->Image;
  if (!sideOk(im.Width) || !sideOk(im.Height) || im.Left < 0 || im.Top < 0) return kitErrGif;
  const ColorMapObject* map = d->imageMap();
  if (map == nullptr || map->Colors == nullptr || map->ColorCount < 1 || map->ColorCount > 256) {
    return kitErrGif;
  }
  return 0;
}

// The common start of reading a picture for a display type: its palette type, the decoder on
// the member, and the first image's descriptor.
int16_t openFirstImage(LibraryHandle* library, const char* member, int16_t displayType,
                       Decoder* d, int16_t* paletteType) {
  if (library == nullptr || member == nullptr) return kitErrBadArg;
  *paletteType = getPaletteType(displayType);
  if (*paletteType < 0) return *paletteType;
  int16_t rc = openDecoder(library, member, d);
  return rc < 0 ? rc : seekFirstImage(d);
}

bool sixteenColours(int16_t paletteType) { return paletteType == 3 || paletteType == 4; }

int distance(const GifColorType& c, const uint8_t* rgb) {
  int r = c.Red - rgb[0], g = c.Green - rgb[1], b = c.Blue - rgb[2];
  return r * r + g * g + b * b;
}

// Index translation for the display: identity on 256 colours. A 16-colour display shows only
// indexes 0..15, so a higher index takes the nearest of the colours it will really show: the
// picture's own first 16 on a display that takes its palette, the standard 16 on EGA.
void buildIndexMap(const ColorMapObject* map, int16_t paletteType, uint8_t out[256]) {
  for (int i = 0; i < 256; ++i) out[i] = static_cast<uint8_t>(i);
  if (!sixteenColours(paletteType)) return;
  uint8_t shown[16 * 3];
  int shownCount = 16;
  if (paletteType == 3) {
    std::memcpy(shown, kitStandardPalette, sizeof(shown));
  } else {
    shownCount = map->ColorCount < 16 ? map->ColorCount : 16;
    for (int k = 0; k < shownCount; ++k) {
      shown[3 * k] = map->Colors[k].Red;
      shown[3 * k + 1] = map->Colors[k].Green;
      shown[3 * k + 2] = map->Colors[k].Blue;
    }
  }
  for (int i = 16; i < 256; ++i) {
    if (i >= map->ColorCount) {
      out[i] = 0;
      continue;
    }
    int best = 0, bestDistance = distance(map->Colors[i], shown);
    for (int k = 1; k < shownCount; ++k) {
      int dk = distance(map->Colors[i], shown + 3 * k);
      if (dk < bestDistance) best = k, bestDistance = dk;
    }
    out[i] = static_cast<uint8_t>(best);
  }
}

}  // namespace

int16_t readGifInfo(LibraryHandle* library, const char* member, int16_t* width,
                    int16_t* height) {
  if (library == nullptr || member == nullptr) return kitErrBadArg;
  Decoder d;
  int16_t rc = openDecoder(library, member, &d);
  if (rc < 0) return rc;
  if (width != nullptr) *width = static_cast<int16_t>(d.gif->SWidth);
  if (height != nullptr) *height = static_cast<int16_t>(d.gif->SHeight);
  return 0;
}

int16_t readGifPalette(LibraryHandle* library, const char* member, uint8_t* rgb,
                       int16_t displayType) {
  if (rgb == nullptr) return kitErrBadArg;
  Decoder d;
  int16_t paletteType = 0;
  int16_t rc = openFirstImage(library, member, displayType, &d, &paletteType);
  if (rc < 0) return rc;
  // The colours the first image's indexes refer to: its own map, else the global one.
  const ColorMapObject* map = d.imageMap();
  int n = sixteenColours(paletteType) ? 16 : 256;
  if (n > map->ColorCount) n = map->ColorCount;
  std::memset(rgb, 0, 768);
  for (int i = 0; i < n; ++i) {
    rgb[3 * i] = map->Colors[i].Red;
    rgb[3 * i + 1] = map->Colors[i].Green;
    rgb[3 * i + 2] = map->Colors[i].Blue;
  }
  return 0;
}

int16_t loadGif(int16_t memKind, LibraryHandle* library, const char* member, KitImage* image,
                int16_t displayType) {
  if (image == nullptr) return kitErrBadArg;
  Decoder d;
  int16_t paletteType = 0;
  int16_t rc = openFirstImage(library, member, displayType, &d, &paletteType);
  if (rc < 0) return rc;
  const ColorMapObject* map = d.imageMap();
  uint8_t toDisplay[256];
  buildIndexMap(map, paletteType, toDisplay);

  const int screenW = d.gif->SWidth, screenH = d.gif->SHeight;
  const GifImageDesc im = d.gif->Image;
  KitImage out {};
  rc = createImage(memKind, &out, displayType, static_cast<int16_t>(screenW),
                   static_cast<int16_t>(screenH));
  if (rc < 0) return rc;
  int background = 0;
  if (d.gif->SColorMap != nullptr && d.gif->SBackGroundColor < d.gif->SColorMap->ColorCount) {
    background = d.gif->SBackGroundColor;
  }
  for (int y = 0; y < screenH; ++y) {
    std::memset(out.pixels + static_cast<size_t>(y) * out.stride, toDisplay[background],
                static_cast<size_t>(screenW));
  }

  GifPixelType line[kitGifMaxSide];
  const int visibleW = im.Left >= screenW ? 0 : (im.Left + im.Width > screenW ? screenW - im.Left
                                                                               : im.Width);
  // Interlaced images arrive in four passes; plain ones row after row.
  static const int kPassStart[4] = {0, 4, 2, 1};
  static const int kPassStep[4] = {8, 8, 4, 2};
  const int passes = im.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int startRow = im.Interlace ? kPassStart[pass] : 0;
    int step = im.Interlace ? kPassStep[pass] : 1;
    for (int row = startRow; row < im.Height; row += step) {
      if (DGifGetLine(d.gif, line, im.Width) == GIF_ERROR) {
        destroyImage(&out);
        return kitErrGif;
      }
      for (int i = 0; i < im.Width; ++i) {
        if (line[i] >= map->ColorCount) {
          destroyImage(&out);
          return kitErrGif;
        }
      }
      int y = im.Top + row;
      if (y >= screenH) continue;
      uint8_t* dst = out.pixels + static_cast<size_t>(y) * out.stride + im.Left;
      for (int i = 0; i < visibleW; ++i) dst[i] = toDisplay[line[i]];
    }
  }
  *image = out;
  return 0;
}

int16_t freePicture(KitImage* image) { return destroyImage(image); }
