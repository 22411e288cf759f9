// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing the screen into graphics mode and describing it in the context: the video-mode
// candidate list, the text metrics of each mode, the viewport and world, the text window,
// the library names of the display class, and the way back to the text screen.
#pragma once

#include <cstdint>

#include "app/context.h"
#include "app/texts.h"

// Byte 0: the requested mode (main stores the preferred mode there); bytes 1 to 26: the kit
// display types offered, best first; byte 27: -1, the end mark.
constexpr int videoModeChoices = 26;
extern int8_t videoModeCandidates[videoModeChoices + 2];
// The name of candidate i + 1, as the preferences list shows it.
extern const TextId videoModeNames[videoModeChoices];

// Aspect (percent), ROM font size code and character height in pixels of a display type.
struct TextMetrics {
  int16_t aspect;
  int16_t romFontSize;
  int16_t charHeight;
};
TextMetrics textMetricsFor(int16_t displayType);

// Fills videoModes with the usable candidates and picks the mode: the requested one when
// this machine shows it, else the first usable candidate. Sets the mode. 0, or -1 after a
// reported failure (-5000 when no candidate is usable).
int16_t selectVideoMode(AppContext& ctx, int8_t* candidates);
// selectVideoMode, then the screen facts (the world, the viewport of the whole screen),
// aspect, ROM font and mouse. 0 or -1.
int16_t setUpDisplay(AppContext& ctx, int8_t* candidates);
// Viewport, the world (y downwards), the first text window; ROM character metrics become
// world units. 0 or -1.
int16_t setUpViewport(AppContext& ctx);
// The kit's text window from world units (pixels while world mode is off). 0 or -1.
int16_t setTextArea(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// The library names of the display class, and the photo library's display extension.
void nameLibraries(AppContext& ctx);
// The window or the window system's connection went away while the program ran (module gui):
// the program closed and saved as for a close, then reports this on standard output.
constexpr int16_t errDisplayLost = -5001;
// Stops the mouse if one was found and returns to the text screen: the kit's result.
int16_t shutDownDisplay(AppContext& ctx);
