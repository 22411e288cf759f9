// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's shared state and small drawing routines: rectangles, button faces, the
// exclusive-or highlight, the help band and the save stack that keeps the screen under every
// menu, list and box so that closing it puts back what was there.
//
// Positions and sizes are world units; colours are indices of the standard 16 colours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/context.h"
#include "kit/kit.h"

// A world rectangle, normalised by setRect (x0 <= x1, y0 <= y1).
struct Rect {
  int16_t x0, y0, x1, y1;
};

enum ButtonStyle : int16_t {
  buttonRaised = 0,
  buttonSunken = 1,
  buttonThinRaised = 2,
  buttonThinSunken = 3,
};

struct SaveSlot {
  Rect area;
  uint8_t free;  // 1: not in use
  KitImage image;
  int16_t page;
};

constexpr int16_t saveStackSize = 20;
// Codes of the save stack and of the menu and list builders; returned, never shown.
constexpr int16_t uiErrStackEmpty = -7000;
constexpr int16_t uiErrStackFull = -7001;
constexpr int16_t uiErrSlotBusy = -7002;
constexpr int16_t uiErrNoMemory = -7003;

struct UiState {
  Rect screen;  // the world rectangle
  int16_t displayType;
  int16_t buttonWidth;      // menu items, OK and Cancel: 200
  int16_t halfButtonWidth;  // 100
  int16_t charWidth, charHeight;
  int16_t itemHeight;  // a menu item and a list row: charHeight * 1.5
  int16_t helpX, helpY;
  Rect helpBand;
  int16_t savedJustifyH, savedJustifyV;
  int16_t saveCount;
  SaveSlot slots[saveStackSize];
};

extern UiState uiState;

// Sets up the toolkit (and the input layer) from the context and shows the pointer.
void beginUi(const AppContext& ctx);
// Restores the justification and every area still saved; the result of the last pop.
int16_t endUi();

void setRect(Rect& r, int16_t xa, int16_t ya, int16_t xb, int16_t yb);
int16_t pointInRect(int16_t x, int16_t y, const Rect& r);  // edges count as inside
// Moves inner, keeping its size, to the middle of outer (relative to the screen's origin).
void centreRect(const Rect& outer, Rect& inner);
int16_t stringWidth(const char* text);
// Draws text at the pen in the ROM font and colour, leaving the pen colour as it was.
void drawTextIn(const char* text, int16_t colour);
void drawButton(const Rect& r, int16_t style);
// Inverts the inside of r against colour 7, its one-pixel border left as it is; twice on the
// same rectangle is no change. An empty rectangle draws nothing.
void toggleHighlight(const Rect& r);
void clearHelpBand();
// Saves the screen under r on the stack: 0, uiErrStackFull, uiErrSlotBusy, or -1 when the
// kit fails.
int16_t pushSaveUnder(const Rect& r);
// Puts the newest saved area back: 0, uiErrStackEmpty, or -1 when the kit fails.
int16_t popSaveUnder();

// The toolkit's string allocations (menu and list strings), zero-filled; nullptr when memory
// runs out. uiAllocationsLeft >= 0 makes that many succeed and the rest fail, so tests can
// run the builders out of memory; -1 (the default) never fails on purpose.
char* uiAllocate(size_t bytes);
extern int32_t uiAllocationsLeft;

// The world length of n display pixels, across and down.
int16_t pixelsAcross(int16_t n);
int16_t pixelsDown(int16_t n);
