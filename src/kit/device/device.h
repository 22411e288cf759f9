// SPDX-License-Identifier: GPL-3.0-or-later
// The device: the only code that talks to the screen, the keyboard, the mouse and the speaker
// (files are read and written above it too). Written three times, behind these free
// functions: sdl.cpp (a real window, input, audio), headless.cpp (scripted input, a virtual
// clock, PNG snapshots) and web.cpp (a canvas in a browser page). A program links exactly one
// of them.
#pragma once

#include <cstdint>

struct KitRect;

// Called once from main with the program's arguments (the headless device reads its script
// path and flags from them). 0, or a negative code after printing why.
int deviceInit(int argc, char** argv);
// Opens (or resizes) the window for a framebuffer of width x height; 0 or a negative code.
int deviceOpen(int width, int height);
void deviceClose();  // back to "text mode": the window goes away
// Shows the framebuffer (8-bit indexes through the 768-byte palette). `dirty` holds the
// `count` rectangles that changed since the last present (they may overlap); paletteChanged
// means every pixel may look different.
void devicePresent(const uint8_t* pixels, int width, int height, const uint8_t* palette,
                   const KitRect* dirty, int count, bool paletteChanged);
// Delivers pending events through the kitPost* functions; when none is pending, waits up to
// timeoutMs for one (0: do not wait; kitWaitForever: until one comes, however long). A close
// request or a signal ends any wait at once.
void devicePump(uint32_t timeoutMs);
uint32_t deviceTicks();  // milliseconds, monotonic (virtual on the headless device)
// The calendar: milliseconds since 1970-01-01 00:00 UTC (the wall clock, or the replay's
// virtual calendar).
int64_t deviceCalendarMs();
void deviceTone(uint16_t hertz);  // 0 silences
void devicePointerChanged();      // shape or visibility changed: read kitPointer()
void deviceWarpPointer(int x, int y);  // framebuffer pixels
// The system layout's character (a code point) of a physical key without modifiers, by its PC
// scan code; 0 when unknown or a dead key.
uint32_t deviceKeyChar(uint8_t pcScan);
void deviceShutdown();            // at program exit
// A message for a user who has no terminal to read it on (a start from the desktop that fails
// before the window opens): a system message box where the device has one; nothing otherwise.
void deviceShowMessage(const char* text);
// The line an error box shows, for a log the device keeps: the browser's console; nothing
// elsewhere (the desktop shows the box alone).
void deviceLogError(const char* line);
// A learner's file was saved: a device that keeps the learner's folder elsewhere (the
// browser's storage) stores it now; nothing elsewhere.
void deviceFilesSaved();
