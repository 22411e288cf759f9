// SPDX-License-Identifier: GPL-3.0-or-later
// What the headless device can tell tests and benchmarks about a run.
#pragma once

long headlessPresentCount();  // frames presented so far

struct KitRect;
// The rectangles the last present was given (at most max copied) and whether it was for a
// palette change; returns how many there were.
int headlessLastPresent(KitRect* out, int max, bool* paletteChanged);
