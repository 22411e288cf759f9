// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures: GIF members of a library decoded for the current video mode.
#include "screens/picture.h"

#include "app/error_report.h"
#include "app/libraries.h"

// Looks up a GIF member's size and palette, then its pixels, passing the same display type to the
// palette and pixel reads. loadPicture wraps readPictureInfo between opening and closing the
// library, which readPictureInfo itself needs already open.
int16_t readPictureInfo(ResourceLibrary& slot, const char* name, int16_t* width,
                        int16_t* height, uint8_t* palette) {
  const int16_t type = getDisplayType();
  int16_t w = 0, h = 0;
  int16_t rc = readGifInfo(&slot.handle, name, &w, &h);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  rc = readGifPalette(&slot.handle, name, palette, type);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    return -1;
  }
  if (getWorldMode() == 1) {
    w = displayToWorldX(w);
    h = displayToWorldY(h);
  }
  // Either pointer may be null; both are written only once size and palette have been read.
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return 0;
}

int16_t loadPicture(ResourceLibrary& slot, const char* name, int16_t* width, int16_t* height,
                    uint8_t* palette, KitImage* image) {
  const int16_t type = getDisplayType();
  if (useLibrary(slot, 1) < 0) return -1;
  if (readPictureInfo(slot, name, width, height, palette) < 0) {
    useLibrary(slot, 0);
    return -1;
  }
  const int16_t rc = loadGif(0, &slot.handle, name, image, type);
  if (rc < 0) {
    reportError(moduleGraphics, __LINE__, rc);
    useLibrary(slot, 0);
    return -1;
  }
  // The image is already loaded here, so a failed close must free it: a caller given -1 holds
  // nothing to release.
  if (useLibrary(slot, 0) < 0) {
    freePicture(image);
    return -1;
  }
  return 0;
}
