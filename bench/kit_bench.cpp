// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's drawing and presenting paths on the headless device: what a frame costs before
// any window is involved.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// Opens a display type once per benchmark; a failure skips the benchmark with the reason.
bool openMode(benchmark::State& state, int16_t type) {
  if (setDisplayType(type) != 0 || setGraphicsMode(1) != 0) {
    state.SkipWithError("display type could not be opened");
    return false;
  }
  setViewport(0, 0, getMaxX(), getMaxY());
  setWorld(0, 0, getMaxX() + 1, getMaxY() + 1);
  setWorldMode(0);
  kitPoll(0);  // the first frame is presented outside the timing
  return true;
}

// A whole 1024x768 frame marked as changed while its pixels are what was shown: the poll
// compares it with the frame last presented and sends nothing.
void BM_PresentChangedFrame(benchmark::State& state) {
  if (!openMode(state, 40)) return;
  for (auto _ : state) {
    rasterMarkDirty(0, 0, kitScreen.width - 1, kitScreen.height - 1);
    kitPoll(0);
  }
  state.SetItemsProcessed(state.iterations());
  setGraphicsMode(0);
}
BENCHMARK(BM_PresentChangedFrame);

// The full redraw of the frame's pixels (a clear that really changes every pixel) and its
// present: the cost of a new screen.
void BM_ClearAndPresentFrame(benchmark::State& state) {
  if (!openMode(state, 40)) return;
  int16_t colour = 1;
  for (auto _ : state) {
    clearDisplay(colour, 0);
    colour = colour == 1 ? 2 : 1;
    kitPoll(0);
  }
  state.SetItemsProcessed(state.iterations());
  setGraphicsMode(0);
}
BENCHMARK(BM_ClearAndPresentFrame);

// A full clear and 1,000 lines of ROM text over the screen, as a busy page draws them.
void BM_ClearAnd1000RomTexts(benchmark::State& state) {
  if (!openMode(state, 40)) return;
  setRomFont(kitRom8x16, 0);
  setColour(15);
  setBackColour(1);
  const char* line = "The quick brown fox jumps over the lazy dog.";
  for (auto _ : state) {
    clearDisplay(1, 0);
    for (int i = 0; i < 1000; ++i) {
      moveTo(static_cast<int16_t>((i * 37) % 680), static_cast<int16_t>((i * 16) % 752));
      drawRomText(line);
    }
    benchmark::DoNotOptimize(kitScreen.pixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  setGraphicsMode(0);
}
BENCHMARK(BM_ClearAnd1000RomTexts);

// One echoed keystroke: a character cell drawn and presented, the typing loop's usual pass.
void BM_EchoOneCharacter(benchmark::State& state) {
  if (!openMode(state, 40)) return;
  setRomFont(kitRom8x16, 0);
  setBackColour(1);
  char ch[2] = {'a', 0};
  for (auto _ : state) {
    ch[0] = ch[0] == 'a' ? 'b' : 'a';
    setColour(15);
    moveTo(512, 384);
    drawRomText(ch);
    kitPoll(0);
  }
  setGraphicsMode(0);
}
BENCHMARK(BM_EchoOneCharacter);

// One echoed character while a status figure far from it changes too: the pixels the poll
// hands to the device (the separate boxes), against the box around both.
void BM_EchoAndAFarStatusChange(benchmark::State& state) {
  if (!openMode(state, 40)) return;
  setRomFont(kitRom8x16, 0);
  setBackColour(1);
  char ch[2] = {'a', 0};
  char figure[8] = "000";
  double parts = 0, bounding = 0;
  int n = 0;
  for (auto _ : state) {
    ch[0] = ch[0] == 'a' ? 'b' : 'a';
    figure[2] = figure[2] == '9' ? '0' : static_cast<char>(figure[2] + 1);
    setColour(15);
    moveTo(100, 600);
    drawRomText(ch);
    moveTo(900, 40);
    drawRomText(figure);
    int64_t area = 0;
    for (int i = 0; i < kitScreen.partCount; ++i) {
      const KitRect& r = kitScreen.parts[i];
      area += int64_t{r.x1 - r.x0 + 1} * (r.y1 - r.y0 + 1);
    }
    const KitRect& b = kitScreen.dirty;
    parts += static_cast<double>(area);
    bounding += static_cast<double>(int64_t{b.x1 - b.x0 + 1} * (b.y1 - b.y0 + 1));
    ++n;
    kitPoll(0);
  }
  state.counters["presented_px"] = n ? parts / n : 0;
  state.counters["bounding_box_px"] = n ? bounding / n : 0;
  setGraphicsMode(0);
}
BENCHMARK(BM_EchoAndAFarStatusChange);

}  // namespace
