// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF reader on an arbitrary member: size, palette and pixels for a 256-colour, a
// 16-colour VGA and an EGA display type.
#include "fuzz_input.h"
#include "kit/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = writeFuzzLibrary("PIC     .GIF", data, size);
  LibraryHandle handle{};
  uint8_t cache[64];
  if (openLibrary(1, path.c_str(), &handle, cache, sizeof(cache)) != 0) return 0;
  int16_t w = 0, h = 0;
  if (readGifInfo(&handle, "pic.gif", &w, &h) == 0) {
    for (int16_t type : {int16_t{37}, int16_t{7}, int16_t{5}}) {
      uint8_t rgb[768];
      readGifPalette(&handle, "pic.gif", rgb, type);
      KitImage image {};
      if (loadGif(0, &handle, "pic.gif", &image, type) == 0) {
        volatile uint8_t sink = image.pixels[image.stride * (image.height - 1) + image.width - 1];
        (void)sink;
        freePicture(&image);
      }
    }
  }
  closeLibrary(&handle);
  return 0;
}
