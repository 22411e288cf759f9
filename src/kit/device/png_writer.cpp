// SPDX-License-Identifier: GPL-3.0-or-later
// Indexed PNG through libpng. libpng reports errors by longjmp, so each function keeps the
// objects that must be cleaned up outside the jump and touches them only through pointers.
#include "kit/device/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "kit/device/output_file.h"

namespace {

// Writes and reads palette images through libpng, with the error text and the target objects owned
// by the outer functions. On the way out, writeIndexedPng checks its input and opens the output
// file, writeRows feeds libpng, whose bytes go through onPngWrite, and the file is then committed
// or discarded. On the way in, readIndexedPng opens the file and readRows fills the caller's
// image. A libpng error stores its message and jumps back to the setjmp of the running row
// function, which frees the libpng objects and returns false.
struct PngErrorText {
  char text[200];
};

// Must not return, because libpng does not expect to go on after an error. The message is cut to
// 199 characters plus the terminator.
void onPngError(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngErrorText*>(png_get_error_ptr(png));
  std::snprintf(e->text, sizeof e->text, "%s", message);
  png_longjmp(png, 1);
}

// Given to libpng so that warnings are dropped instead of printed to stderr by its default
// handler.
void onPngWarning(png_structp, png_const_charp) {}

// Writes through the output file, which keeps the system's reason for a failed write.
void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
  if (!writeOutputFile(static_cast<OutputFile*>(png_get_io_ptr(png)), data, length))
    png_error(png, "write failed");
}

// Does nothing, since commitOutputFile flushes. It still has to be passed: with a null flush
// function libpng would use its own, which takes the io pointer for a FILE*.
void onPngFlush(png_structp) {}

bool writeRows(OutputFile* f, const uint8_t* pixels, int width, int height, int stride,
               const uint8_t* palette, int colours, PngErrorText* err) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, err, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(err->text, sizeof err->text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Both pointers are set before the setjmp and not changed until the final destroy, so they are
  // still valid after a jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (info == nullptr) std::snprintf(err->text, sizeof err->text, "out of memory");
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, f, onPngWrite, onPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color entries[256];
  for (int i = 0; i < colours; ++i) {
    entries[i].red = palette[3 * i];
    entries[i].green = palette[3 * i + 1];
    entries[i].blue = palette[3 * i + 2];
  }
  png_set_PLTE(png, info, entries, colours);
  png_write_info(png, info);
  // Rows start stride bytes apart but only width bytes of each are used: with width 3 and stride
  // 4, row 2 starts at byte 8 and byte 11 is skipped.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool readRows(std::FILE* f, IndexedPng* out, PngErrorText* err) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, err, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(err->text, sizeof err->text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (info == nullptr) std::snprintf(err->text, sizeof err->text, "out of memory");
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // png_error jumps to the cleanup branch above, so none of these checks needs a return.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
    png_error(png, "not an indexed PNG");
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w > 16384 || h > 16384) png_error(png, "image too large");
  // Unpacks small indexes to one byte each: a row of 5 pixels at 4 bits takes 3 bytes in the file
  // and 5 here. This must be requested before png_read_update_info for the row size to equal w.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  // 1 for a plain image, 7 for an interlaced one; each pass goes over all rows and fills in more
  // pixels of the same buffer.
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != w) png_error(png, "unexpected row size");
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) == 0) png_error(png, "no palette");
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->pixels.assign(static_cast<size_t>(w) * h, 0);
  out->palette.assign(static_cast<size_t>(count) * 3, 0);
  for (int i = 0; i < count; ++i) {
    out->palette[3 * i] = entries[i].red;
    out->palette[3 * i + 1] = entries[i].green;
    out->palette[3 * i + 2] = entries[i].blue;
  }
  // Row by row, so that nothing with a destructor lives between setjmp and a longjmp.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y)
      png_read_row(png, out->pixels.data() + static_cast<size_t>(y) * w, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

int16_t writeIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                        int stride, const uint8_t* palette, int colours, std::string* error) {
  if (pixels == nullptr || palette == nullptr || width <= 0 || height <= 0 || stride < width ||
      colours < 1 || colours > 256) {
    if (error) *error = path + ": nothing to write";
    return -1;
  }
  OutputFile out;
  if (openOutputFile(path, &out, error) != 0) return -1;
  PngErrorText err{};
  // Only an error of libpng itself is handled here; when a write failed, failure is set and
  // control falls through to the commit.
  if (!writeRows(&out, pixels, width, height, stride, palette, colours, &err) &&
      out.failure == 0) {
    discardOutputFile(&out);
    if (error) *error = path + ": " + err.text;
    return -1;
  }
  // A failed write is reported with the system's reason by the commit.
  return commitOutputFile(&out, error);
}

int16_t readIndexedPng(const std::string& path, IndexedPng* out, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    if (error) *error = path + ": " + std::strerror(errno);
    return -1;
  }
  PngErrorText err{};
  bool ok = readRows(f, out, &err);
  std::fclose(f);
  if (!ok) {
    if (error) *error = path + ": " + err.text;
    return -1;
  }
  return 0;
}
