// SPDX-License-Identifier: GPL-3.0-or-later
// World coordinates: a rectangle of world units laid over the viewport in display pixels.
// Every conversion scales by the viewport's pixel count over the world's extent and rounds to
// the nearest whole unit, halves upward, with floor division so negative values follow the
// same rule. So at 640 pixels across a 1024-unit world, displayToWorldX(320) = 512 and
// worldToDisplayX(1024) = 640.
#include <cstdint>

#include "kit/kit_internal.h"

namespace {

int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// num / den rounded to the nearest integer, halves upward; den > 0.
int64_t roundDiv(int64_t num, int64_t den) { return floorDiv(2 * num + den, 2 * den); }

int16_t clamp16(int64_t v) {
  if (v < INT16_MIN) return INT16_MIN;
  if (v > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(v);
}

int64_t viewWidth() { return int64_t{kitState.viewX1} - kitState.viewX0 + 1; }
int64_t viewHeight() { return int64_t{kitState.viewY1} - kitState.viewY0 + 1; }
int64_t worldWidth() { return int64_t{kitState.worldX1} - kitState.worldX0; }
int64_t worldHeight() { return int64_t{kitState.worldY1} - kitState.worldY0; }

}  // namespace

int16_t setViewport(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (x1 < x0 || y1 < y0) return kitErrBadArg;
  kitState.viewX0 = x0;
  kitState.viewY0 = y0;
  kitState.viewX1 = x1;
  kitState.viewY1 = y1;
  return 0;
}

int16_t getViewport(int16_t* x0, int16_t* y0, int16_t* x1, int16_t* y1) {
  if (!x0 || !y0 || !x1 || !y1) return kitErrBadArg;
  *x0 = kitState.viewX0;
  *y0 = kitState.viewY0;
  *x1 = kitState.viewX1;
  *y1 = kitState.viewY1;
  return 0;
}

int16_t setWorld(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // An empty or reversed world has no scale; y upwards is asked for with setWorldInvertY.
  if (x1 <= x0 || y1 <= y0) return kitErrBadArg;
  kitState.worldX0 = x0;
  kitState.worldY0 = y0;
  kitState.worldX1 = x1;
  kitState.worldY1 = y1;
  return 0;
}

int16_t getWorld(int16_t* x0, int16_t* y0, int16_t* x1, int16_t* y1) {
  if (!x0 || !y0 || !x1 || !y1) return kitErrBadArg;
  *x0 = kitState.worldX0;
  *y0 = kitState.worldY0;
  *x1 = kitState.worldX1;
  *y1 = kitState.worldY1;
  return 0;
}

int16_t setWorldMode(int16_t on) {
  if (on != 0 && on != 1) return kitErrBadArg;
  kitState.worldMode = on;
  return 0;
}

int16_t getWorldMode() { return kitState.worldMode; }

int16_t setWorldInvertY(int16_t on) {
  if (on != 0 && on != 1) return kitErrBadArg;
  kitState.worldInvertY = on;
  return 0;
}

int16_t worldToDisplayX(int16_t wx) {
  return clamp16(kitState.viewX0 +
                 roundDiv((int64_t{wx} - kitState.worldX0) * viewWidth(), worldWidth()));
}

int16_t worldToDisplayY(int16_t wy) {
  const int64_t fromTop =
      kitState.worldInvertY ? int64_t{kitState.worldY1} - wy : int64_t{wy} - kitState.worldY0;
  return clamp16(kitState.viewY0 + roundDiv(fromTop * viewHeight(), worldHeight()));
}

int16_t displayToWorldX(int16_t px) {
  return clamp16(kitState.worldX0 +
                 roundDiv((int64_t{px} - kitState.viewX0) * worldWidth(), viewWidth()));
}

int16_t displayToWorldY(int16_t py) {
  const int64_t units = roundDiv((int64_t{py} - kitState.viewY0) * worldHeight(), viewHeight());
  return clamp16(kitState.worldInvertY ? kitState.worldY1 - units : kitState.worldY0 + units);
}
