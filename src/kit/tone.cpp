// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker: a square tone on or off. The device plays it (or stays silent); nothing here
// ever waits.
#include "kit/device/device.h"
#include "kit/kit_internal.h"

int16_t startTone(uint16_t hertz) {
  deviceTone(hertz);  // 0 is silence, as on the PC
  return 0;
}

int16_t stopTone() {
  deviceTone(0);
  return 0;
}
