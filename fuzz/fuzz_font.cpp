// SPDX-License-Identifier: GPL-3.0-or-later
// The GFT loader on an arbitrary member, then measuring, drawing (in every face, turned)
// and wrapping a string with the loaded font.
#include "fuzz_input.h"
#include "kit/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs on the first input alone; later inputs reuse the open mode, and a
  // failed start makes them return at once.
  static bool ready = [] {
    setDisplayType(37);
    return setGraphicsMode(1) == 0;
  }();
  if (!ready) return 0;
  const std::string& path = writeFuzzLibrary("FONT    .GFT", data, size);
  LibraryHandle handle{};
  uint8_t cache[64];
  if (openLibrary(1, path.c_str(), &handle, cache, sizeof(cache)) != 0) return 0;
  Font font;
  if (loadLibraryFont(0, &handle, "font.gft", &font) == 0) {
    const char* text = "Abc xyz, the quick fox jumps\x01\xfe over lazy dogs";
    selectFont(&font);
    // The input's last byte doubles as the face, so mutating it varies the drawing; an empty input
    // has no last byte and takes 0.
    setTextFace(size > 0 ? data[size - 1] : 0);
    setTextAlign(4, 2);
    measureText(text);
    measureChar('A');
    drawText(text, 600, 400);
    drawChar(0xfe, -3, -3);
    int16_t x = 5, y = 0, first = 0, placed = 0;
    setTextWindow(10, 10, 200, 100);
    drawWrappedText(text, &x, &y, &first, &placed, fontHeight());
    setTextWindow(0, 0, 1023, 1023);
    Font turned;
    // The argument stays within 1 to 3: an input of 8 bytes gives 1 + 8 % 3 = 3.
    if (makeRotatedFont(&font, 1 + static_cast<int16_t>(size % 3), 0, &turned) == 0) {
      selectFont(&turned);
      setTextAlign(2, 1);
      drawText(text, 300, 300);
      freeFont(&turned);
    }
    freeFont(&font);
  }
  closeLibrary(&handle);
  return 0;
}
