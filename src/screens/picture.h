// SPDX-License-Identifier: GPL-3.0-or-later
// Reading pictures from a library for the current video mode.
#pragma once

#include <cstdint>

#include "app/context.h"

// Size (world units while world mode is on, else pixels) and the 768-byte palette of the
// picture `name` in the open library of `slot`. 0, or -1 after a reported failure.
int16_t readPictureInfo(ResourceLibrary& slot, const char* name, int16_t* width,
                        int16_t* height, uint8_t* palette);

// Opens the closed library of `slot`, reads the picture's size, palette and pixels (an
// off-screen image the caller frees with freePicture) and closes the library again.
// 0, or -1 after a reported failure; on failure the library is closed and nothing is held.
int16_t loadPicture(ResourceLibrary& slot, const char* name, int16_t* width, int16_t* height,
                    uint8_t* palette, KitImage* image);
