// SPDX-License-Identifier: GPL-3.0-or-later
// `preview-font LIB MEMBER TEXT OUT.png`: draws TEXT (one row per line) with a font of a library
// through the kit's own text routines, white on blue with face 0 as the exercise draws, and
// writes the drawn area as a PNG, so that an author sees the font as the program shows it.
#include <algorithm>
#include <cstring>

#include "kit/device/png_writer.h"
#include "pack.h"
#include "pack_read.h"

namespace {

constexpr int16_t previewDisplayType = 40;  // 1024 x 768, 256 colours
constexpr int margin = 8;

}  // namespace

int packPreviewFont(int argc, char** argv) {
  if (argc != 4) return packFail("usage: preview-font LIB MEMBER TEXT OUT.png");
  const std::string libPath = argv[0], member = argv[1], out = argv[3];
  std::vector<std::string> lines = splitLines(Bytes(argv[2], argv[2] + std::strlen(argv[2])));
  if (lines.empty()) return packFail("preview-font: TEXT is empty");
  for (const std::string& line : lines) {
    if (line.size() > 127) return packFail("preview-font: a line of TEXT passes 127 characters");
  }

  LibraryHandle lib{};
  int16_t rc = openLibrary(1, libPath.c_str(), &lib, nullptr, 0);
  if (rc != 0) return packFail(libPath + ": " + kitCodeText(rc));
  Font font{};
  rc = loadLibraryFont(0, &lib, member.c_str(), &font);
  closeLibrary(&lib);
  if (rc != 0) return packFail(libPath + ": " + shownName(member) + ": " + kitCodeText(rc));

  auto finish = [&](int code) {
    freeFont(&font);
    setGraphicsMode(0);
    return code;
  };
  if ((rc = setDisplayType(previewDisplayType)) != 0 || (rc = setGraphicsMode(1)) != 0)
    return finish(packFail("preview-font: no framebuffer (" + kitCodeText(rc) + ")"));
  clearDisplay(1, 0);
  selectFont(&font);
  setTextFace(0);
  setTextColour(15, 1);
  setTextAlign(1, 8);
  int width = 0;
  const int height = fontHeight();
  // Rows below the framebuffer are not drawn (a far row's place would not fit the kit's
  // 16-bit coordinates and would come back at the top).
  for (size_t i = 0; i < lines.size(); ++i) {
    const long y = margin + static_cast<long>(height) * static_cast<long>(i);
    if (y > getMaxY()) break;
    width = std::max(width, static_cast<int>(measureText(lines[i].c_str())));
    drawText(lines[i].c_str(), margin, static_cast<int16_t>(y));
  }
  // Whatever does not fit the framebuffer is cut off.
  const int imageWidth = std::min(width + 2 * margin, getMaxX() + 1);
  const int imageHeight = static_cast<int>(
      std::min<long>(static_cast<long>(height) * static_cast<long>(lines.size()) + 2 * margin,
                     getMaxY() + 1));

  KitImage image{};
  if ((rc = createImage(0, &image, previewDisplayType, static_cast<int16_t>(imageWidth),
                        static_cast<int16_t>(imageHeight))) != 0 ||
      (rc = copyScreenToImage(&image, 0, 0, 0, 0, static_cast<int16_t>(imageWidth - 1),
                              static_cast<int16_t>(imageHeight - 1), 0)) != 0) {
    if (image.magic == kitImageMagic) destroyImage(&image);
    return finish(packFail("preview-font: cannot copy the drawing (" + kitCodeText(rc) + ")"));
  }
  uint8_t palette[768];
  getDisplayPalette(palette);
  std::string error;
  int16_t written = writeIndexedPng(out, image.pixels, imageWidth, imageHeight, image.stride,
                                    palette, 256, &error);
  destroyImage(&image);
  if (written != 0) return finish(packFail(error));  // the writer's message names the file
  return finish(0);
}
