// SPDX-License-Identifier: GPL-3.0-or-later
// The application context: everything about the screen and the resource library slots, kept
// once for the whole run and handed to operations as `ctx`. The learner's preferences are not
// here: data/learner.h holds them.
#pragma once

#include <cstdint>

#include "app/exercise_kinds.h"
#include "kit/kit.h"

// One resource library: its file name, the kit's record of the open library and the
// directory cache the kit reads through while it is open (64 bytes: two entries).
struct ResourceLibrary {
  char fileName[13];
  LibraryHandle handle;
  uint8_t cache[64];
};

// A video mode this machine can show: kit display type and the name shown in the dialogs.
struct VideoModeEntry {
  int8_t displayType;
  char name[81];
};

struct AppContext {
  VideoModeEntry videoModes[30];
  int16_t videoMode;  // the mode in use
  int16_t world[4];     // x0, y0, x1, y1: always 0, 0, 1024, 768
  int16_t viewport[4];  // display pixels: 0, 0, maxX, maxY
  int16_t window[4];    // the current text window in world units
  int16_t maxX, maxY;
  int16_t maxColour;
  int16_t displayClass;  // palette type: 3 EGA, 4 16-colour VGA, 5 256 colours
  int16_t aspect;
  int16_t romFontSize;
  int16_t charWidth, charHeight;
  int16_t mousePresent;
  int16_t mouseSpare;
  uint8_t palette[768];  // of the last picture read
  ResourceLibrary libDisplay, libFont, libLesson, libPractice, libPhoto;
};

// The one context of the program, zero at load.
extern AppContext appContext;

// Member name of the next exercise text, set by the menu and the reinforcement offer.
extern char exerciseFile[13];
// Guided: the lesson (1 for "les001.txt") the last exercise named as the next step, where the
// Lesson list opens; 0 for none.
extern int16_t guidedNextLesson;
