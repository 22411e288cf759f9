// SPDX-License-Identifier: GPL-3.0-or-later
// The typing loop on the headless device: what one echoed key costs (drawing its cell, the
// cursor, the panel's changed value, the finger dots or the lit key, and the present), and
// one pass of the loop while the learner pauses.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/context.h"
#include "data/user_record.h"
#include "exercise/exercise_internal.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "ui/input.h"

namespace {

Font typingFont{};

bool openExerciseScreen(benchmark::State& state, uint8_t typeMode) {
  if (setDisplayType(40) != 0 || setGraphicsMode(1) != 0) {
    state.SkipWithError("display type could not be opened");
    return false;
  }
  setViewport(0, 0, getMaxX(), getMaxY());
  setWorld(0, 0, 1024, 768);
  setWorldMode(1);
  AppContext& ctx = appContext;
  const int16_t world[4] = {0, 0, 1024, 768};
  std::memcpy(ctx.world, world, sizeof world);
  const int16_t window[4] = {40, 410, 784, 748};
  std::memcpy(ctx.window, window, sizeof window);
  ctx.maxX = getMaxX();
  ctx.maxY = getMaxY();
  ctx.romFontSize = kitRom8x16;
  preferences().typeMode = typeMode;
  ctx.mousePresent = 1;
  initMouse();
  setMouseVisible(1);
  clearDisplay(1, 0);
  setTextWindow(worldToDisplayX(40), worldToDisplayY(410), worldToDisplayX(784),
                worldToDisplayY(748));
  makeRomFont(0, kitRom8x16, &typingFont);
  selectFont(&typingFont);
  setTextAlign(1, 8);
  setTextColour(15, 1);
  forgetShownState();
  kitPoll(0);
  return true;
}

void closeExerciseScreen() {
  freeFont(&typingFont);
  setGraphicsMode(0);
}

// Short enough that the line and its Enter fit the kit's 32-key buffer at once.
const char* const line = "the quick brown fox jumps over";

// One line typed right and ended with Enter, key by key; items are keys.
void typeWholeLines(benchmark::State& state, int16_t kind, uint8_t typeMode) {
  if (!openExerciseScreen(state, typeMode)) return;
  const int16_t n = static_cast<int16_t>(std::strlen(line));
  UserRecord tallies{};
  int16_t position = 1;
  for (auto _ : state) {
    for (int16_t i = 0; i < n; ++i)
      kitPostKeystroke(static_cast<uint16_t>(0x1000 | static_cast<uint8_t>(line[i])));
    kitPostKeystroke(kitKeyEnter);
    typeLine(0, 16, n, kind, position, 700, line, appContext, tallies);
    position = 0;
  }
  state.SetItemsProcessed(state.iterations() * (n + 1));
  closeExerciseScreen();
}

void BM_EchoedKeyPracticeNormal(benchmark::State& state) {
  typeWholeLines(state, kindPractice, 0);
}
BENCHMARK(BM_EchoedKeyPracticeNormal);

void BM_EchoedKeyLessonDrill(benchmark::State& state) { typeWholeLines(state, kindLesson, 1); }
BENCHMARK(BM_EchoedKeyLessonDrill);

// A pass with no key while the clock runs: the clock read, the panel (its time changes), the
// finger dots (unchanged), the button state and the key poll, as the loop does once a second.
void BM_IdlePassPractice(benchmark::State& state) {
  if (!openExerciseScreen(state, 0)) return;
  exerciseCounters = ExerciseCounters{};
  exerciseCounters.keyCount = 300;
  initTimer(1);
  for (auto _ : state) {
    exerciseCounters.elapsed = readTimer() / 1000 + 1;
    updateStatusPanel(0, appContext);  // 300 keys: 60 words
    showFingerDots('6', kindPractice, appContext);
    benchmark::DoNotOptimize(peekMouseButtons());
    setWakeTime(readTimer() + 1);  // the poll returns at the virtual second
    benchmark::DoNotOptimize(getKeystroke(0));
  }
  setWakeTime(0);
  state.SetItemsProcessed(state.iterations());
  closeExerciseScreen();
}
BENCHMARK(BM_IdlePassPractice);

}  // namespace
