// SPDX-License-Identifier: GPL-3.0-or-later
// The error box, and the small pause that it and several screens use.
#pragma once

#include <cstdint>

#include "kit/kit.h"

// The module an error report names: the program's start-up, screens and keyboard; its data
// files; the exercises and their results; the display, the libraries and the pictures; the
// journal.
constexpr const char* moduleProgram = "tp10";
constexpr const char* moduleData = "tp20";
constexpr const char* moduleExercise = "tp30";
constexpr const char* moduleGraphics = "gui";
constexpr const char* moduleJournal = "journal";  // the learner's journal (JOURNAL.DB)

// Shows "Error <code> [<module>:<line>]", the module being sourceFile up to its first "."
// (one of the module names above, with __LINE__).
// Before graphics mode the line goes to standard output and nothing waits; in graphics mode
// a grey box at the bottom of the screen shows it until a key is pressed, and the screen
// under the box comes back afterwards. A program that links no screen code (the box lives in
// error_box.cpp with the waits below) has only standard output.
void reportError(const char* sourceFile, int line, int code);
// How a report is shown; error_box.cpp sets its own when it is linked.
using ErrorShower = void (*)(const char* message);
void setErrorShower(ErrorShower show);

// ms = -1: wait for a key and consume it. Otherwise drop a waiting key, pause ms
// milliseconds (Escape ends the pause early) and drop a key pressed meanwhile.
void waitForKey(int32_t ms);

// The two halves of the box that reportError shows around its wait: drawing it (saving
// the screen under it first) and putting the screen back.
struct ErrorBox {
  KitImage under;
  bool saved;
  int16_t x0, y0, x1, y1;  // the box in display pixels
};
void openErrorBox(const char* message, ErrorBox* box);
void closeErrorBox(ErrorBox* box);
