// SPDX-License-Identifier: GPL-3.0-or-later
// `picture`: PNG -> GIF in the display's colours.
//
// --palette 16 maps every pixel to the standard 16 colours, by --dither: "diffuse" (the
// default) spreads the error Floyd-Steinberg fashion (serpentine scan), which suits shaded
// pictures but sprinkles grain over flat areas; "ordered" adds a fixed 8x8 Bayer threshold,
// so flat art keeps flat fills and in-between colours become an even pattern; "none" takes
// the nearest colour of every pixel. --palette 256 keeps entries 0-15 the standard colours, which the
// interface keeps drawing with while the picture's palette is on the display, and quantises the
// picture into entries 16-255 with libimagequant; the standard colours take part in the remap
// as fixed colours, so pixels that are best shown by one of them use entries 0-15.
//
// Transparency: with --key 1, pixels with alpha < 128 become index 1 (blue, the key colour of
// the pictures shown through effect images) and no other pixel may use index 1. Without a key,
// the picture is composited over black.
#include <gif_lib.h>
#include <libimagequant.h>
#include <png.h>

#include <cmath>
#include <cstring>

#include "pack.h"
#include "pack_picture.h"
#include "pack_util.h"

namespace {

constexpr int keyIndex = 1;

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // r, g, b, a per pixel
};

bool readPng(const std::string& path, Rgba& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // The kit's GIF reader refuses larger pictures.
  if (image.width == 0 || image.height == 0 || image.width > kitGifMaxSide ||
      image.height > kitGifMaxSide) {
    error = path + ": picture size " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " is outside 1.." + std::to_string(kitGifMaxSide);
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// Weighted squared distance; green counts most, as the eye sees it.
int colourDistance(int r0, int g0, int b0, int r1, int g1, int b1) {
  int dr = r0 - r1, dg = g0 - g1, db = b0 - b1;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int nearestIndex(const uint8_t* palette, int count, int r, int g, int b, int skip) {
  int best = -1, bestDistance = 0;
  for (int i = 0; i < count; ++i) {
    if (i == skip) continue;
    int d = colourDistance(r, g, b, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Flattens the alpha channel: transparent pixels are marked (key mode) and the rest keep their
// colour; without a key every pixel is composited over black.
void flattenAlpha(Rgba& image, bool key, std::vector<uint8_t>& transparent) {
  size_t n = static_cast<size_t>(image.width) * image.height;
  transparent.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* p = &image.pixels[4 * i];
    if (key) {
      if (p[3] < 128) {
        transparent[i] = 1;
        p[0] = p[1] = p[2] = 0;
        p[3] = 0;
      } else {
        p[3] = 255;
      }
    } else {
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
      p[3] = 255;
    }
  }
}

void ditherToStandard(const Rgba& image, const std::vector<uint8_t>& transparent, bool key,
                      std::vector<uint8_t>& indexes) {
  const int w = image.width, h = image.height;
  indexes.assign(static_cast<size_t>(w) * h, 0);
  // Error of the current and the next row, one extra cell at each side.
  std::vector<float> current(3 * (w + 2), 0.0f), next(3 * (w + 2), 0.0f);
  for (int y = 0; y < h; ++y) {
    const bool leftToRight = (y % 2) == 0;
    std::fill(next.begin(), next.end(), 0.0f);
    for (int step = 0; step < w; ++step) {
      const int x = leftToRight ? step : w - 1 - step;
      const size_t i = static_cast<size_t>(y) * w + x;
      if (transparent[i]) {
        indexes[i] = keyIndex;
        continue;  // the key colour carries no error into its neighbours
      }
      const uint8_t* p = &image.pixels[4 * i];
      float want[3];
      for (int c = 0; c < 3; ++c) {
        // Clamped so that a long run of one colour cannot pile up an unbounded error.
        want[c] = std::fmin(255.0f, std::fmax(0.0f, p[c] + current[3 * (x + 1) + c]));
      }
      int index = nearestIndex(standardPalette, 16, static_cast<int>(std::lround(want[0])),
                               static_cast<int>(std::lround(want[1])),
                               static_cast<int>(std::lround(want[2])), key ? keyIndex : -1);
      indexes[i] = static_cast<uint8_t>(index);
      const int dir = leftToRight ? 1 : -1;
      for (int c = 0; c < 3; ++c) {
        float e = want[c] - standardPalette[3 * index + c];
        current[3 * (x + 1 + dir) + c] += e * 7.0f / 16.0f;
        next[3 * (x + 1 - dir) + c] += e * 3.0f / 16.0f;
        next[3 * (x + 1) + c] += e * 5.0f / 16.0f;
        next[3 * (x + 1 + dir) + c] += e * 1.0f / 16.0f;
      }
    }
    std::swap(current, next);
  }
}

// Ordered dithering: each pixel is offset by its cell of an 8x8 Bayer matrix, about the
// spacing of the standard colours' levels, before taking the nearest colour. Without
// `spread` (nearest) the offset is 0.
void orderToStandard(const Rgba& image, const std::vector<uint8_t>& transparent, bool key,
                     float spread, std::vector<uint8_t>& indexes) {
  static const int bayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  const int w = image.width, h = image.height;
  indexes.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (transparent[i]) {
        indexes[i] = keyIndex;
        continue;
      }
      const float offset = ((bayer[y & 7][x & 7] + 0.5f) / 64.0f - 0.5f) * spread;
      const uint8_t* p = &image.pixels[4 * i];
      int want[3];
      for (int c = 0; c < 3; ++c)
        want[c] = static_cast<int>(std::lround(std::fmin(255.0f, std::fmax(0.0f, p[c] + offset))));
      indexes[i] = static_cast<uint8_t>(
          nearestIndex(standardPalette, 16, want[0], want[1], want[2], key ? keyIndex : -1));
    }
  }
}

bool quantise256(Rgba& image, const std::vector<uint8_t>& transparent, bool key,
                 std::vector<uint8_t>& indexes, uint8_t* palette, std::string& error) {
  const int w = image.width, h = image.height;
  std::memset(palette, 0, 768);
  std::memcpy(palette, standardPalette, 48);

  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, 256);
  liq_set_quality(attr, 0, 100);
  liq_image* input = liq_image_create_rgba(attr, image.pixels.data(), w, h, 0);
  if (!input) {
    liq_attr_destroy(attr);
    error = "the quantiser refused the picture";
    return false;
  }
  for (int i = 0; i < 16; ++i) {
    if (key && i == keyIndex) continue;
    liq_color c{standardPalette[3 * i], standardPalette[3 * i + 1], standardPalette[3 * i + 2],
                255};
    liq_image_add_fixed_color(input, c);
  }
  liq_result* result = nullptr;
  if (liq_image_quantize(input, attr, &result) != LIQ_OK) {
    liq_image_destroy(input);
    liq_attr_destroy(attr);
    error = "the quantiser failed on the picture";
    return false;
  }
  liq_set_dithering_level(result, 1.0f);
  std::vector<uint8_t> remapped(static_cast<size_t>(w) * h);
  liq_error remapError = liq_write_remapped_image(result, input, remapped.data(), remapped.size());
  const liq_palette* liqPalette = liq_get_palette(result);

  // Where each quantiser entry goes: a standard entry when it is exactly that colour (never the
  // key in key mode), the next free entry from 16 otherwise; -1 for the transparent entry.
  int map[256];
  int nextFree = 16;
  for (unsigned e = 0; e < liqPalette->count; ++e) {
    const liq_color& c = liqPalette->entries[e];
    map[e] = -1;
    if (c.a < 128) continue;
    for (int s = 0; s < 16 && map[e] < 0; ++s) {
      if (key && s == keyIndex) continue;
      if (c.r == standardPalette[3 * s] && c.g == standardPalette[3 * s + 1] &&
          c.b == standardPalette[3 * s + 2])
        map[e] = s;
    }
    if (map[e] < 0 && nextFree < 256) {
      palette[3 * nextFree] = c.r;
      palette[3 * nextFree + 1] = c.g;
      palette[3 * nextFree + 2] = c.b;
      map[e] = nextFree++;
    }
  }
  // Entries that found no room (the quantiser may give a few more than 240 when it does not
  // return a fixed colour exactly) go to the nearest entry already placed.
  for (unsigned e = 0; e < liqPalette->count; ++e) {
    const liq_color& c = liqPalette->entries[e];
    if (map[e] < 0 && c.a >= 128)
      map[e] = nearestIndex(palette, nextFree, c.r, c.g, c.b, key ? keyIndex : -1);
  }
  liq_result_destroy(result);
  liq_image_destroy(input);
  liq_attr_destroy(attr);
  if (remapError != LIQ_OK) {
    error = "the quantiser could not remap the picture";
    return false;
  }

  indexes.assign(remapped.size(), 0);
  for (size_t i = 0; i < remapped.size(); ++i) {
    if (transparent[i]) {
      indexes[i] = keyIndex;
      continue;
    }
    int m = map[remapped[i]];
    if (m < 0) {  // an opaque pixel the quantiser sent to its transparent entry
      const uint8_t* p = &image.pixels[4 * i];
      m = nearestIndex(palette, nextFree, p[0], p[1], p[2], key ? keyIndex : -1);
    }
    indexes[i] = static_cast<uint8_t>(m);
  }
  return true;
}

int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

bool encodeGif(int width, int height, const std::vector<uint8_t>& indexes,
               const uint8_t* palette, int colours, Bytes& out, std::string& error) {
  out.clear();
  int gifError = 0;
  GifFileType* gif = EGifOpen(&out, writeToBytes, &gifError);
  if (!gif) {
    error = std::string("GIF writer: ") + GifErrorString(gifError);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  if (!map) {
    EGifCloseFile(gif, &gifError);
    error = "GIF writer: no memory for the colour map";
    return false;
  }
  for (int i = 0; i < colours; ++i) {
    map->Colors[i].Red = palette[3 * i];
    map->Colors[i].Green = palette[3 * i + 1];
    map->Colors[i].Blue = palette[3 * i + 2];
  }
  bool ok = EGifPutScreenDesc(gif, width, height, map->BitsPerPixel, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    std::memcpy(row.data(), &indexes[static_cast<size_t>(y) * width], row.size());
    ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
  }
  int writeError = gif->Error;
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &gifError) != GIF_OK && ok) {
    ok = false;
    writeError = gifError;
  }
  if (!ok) error = std::string("GIF writer: ") + GifErrorString(writeError);
  return ok;
}

int packPicture(int argc, char** argv) {
  const char* usage =
      "usage: picture IN.png OUT.gif --palette 16|256 [--key 1] [--dither diffuse|ordered|none]";
  if (argc < 2) return packFail(usage);
  const std::string in = argv[0], out = argv[1];
  long colours = 0, key = 0;
  std::string dither = "diffuse";
  for (int i = 2; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) return packFail(usage);
    std::string value = argv[++i];
    if (option == "--palette") {
      if (!parseInt(value, 16, 256, colours) || (colours != 16 && colours != 256))
        return packFail("picture: --palette takes 16 or 256, not \"" + value + "\"");
    } else if (option == "--dither") {
      if (value != "diffuse" && value != "ordered" && value != "none")
        return packFail("picture: --dither takes diffuse, ordered or none, not \"" + value + "\"");
      dither = value;
    } else if (option == "--key") {
      if (!parseInt(value, 0, 1, key))
        return packFail("picture: --key takes 0 or 1, not \"" + value + "\"");
    } else {
      return packFail(usage);
    }
  }
  if (colours == 0) return packFail("picture: --palette 16|256 is required");

  Rgba image;
  std::string error;
  if (!readPng(in, image, error)) return packFail(error);
  std::vector<uint8_t> transparent, indexes;
  flattenAlpha(image, key == 1, transparent);
  uint8_t palette[768] = {};
  if (colours == 16) {
    std::memcpy(palette, standardPalette, 48);
    if (dither == "diffuse")
      ditherToStandard(image, transparent, key == 1, indexes);
    else
      orderToStandard(image, transparent, key == 1, dither == "ordered" ? 80.0f : 0.0f, indexes);
  } else if (!quantise256(image, transparent, key == 1, indexes, palette, error)) {
    return packFail(in + ": " + error);
  }
  Bytes gif;
  if (!encodeGif(image.width, image.height, indexes, palette, static_cast<int>(colours), gif,
                 error) ||
      !writeFileAtomic(out, gif, error))
    return packFail(error);
  return 0;
}
