// SPDX-License-Identifier: GPL-3.0-or-later
// The results page after an exercise and its second page (what was typed, Guided), drawn on
// the headless device in 640 x 350 in 16 colours and 1024 x 768 in 256, as the learner waits
// for them. Runs in the build folder, where the font libraries are.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/context.h"
#include "app/display.h"
#include "data/learner.h"
#include "data/user_record.h"
#include "stats/chart.h"
#include "stats/performance.h"

namespace {

// The display in `type`, set up as the start-up does; false when it cannot be.
bool useMode(int16_t type) {
  AppContext& ctx = appContext;
  videoModeCandidates[0] = static_cast<int8_t>(type);
  if (setUpDisplay(ctx, videoModeCandidates) != 0) return false;
  const int16_t world[4] = {0, 0, 1024, 768};
  const int16_t viewport[4] = {0, 0, ctx.maxX, ctx.maxY};
  std::memcpy(ctx.world, world, sizeof world);
  std::memcpy(ctx.viewport, viewport, sizeof viewport);
  if (setUpViewport(ctx) != 0) return false;
  nameLibraries(ctx);
  learner.preferences.guidance = guidanceGuided;
  return true;
}

// A finished Practice of 1,500 characters with 40 mistakes spread over it.
struct Typed {
  std::string body;
  uint8_t wrong[3096] = {};
  UserRecord record{};
  Typed() {
    static const char words[] = "the quick brown fox jumps over the lazy dog ";
    while (body.size() < 1500) body += words;
    for (size_t i = 17; i < body.size(); i += 37) {
      wrong[i] = body[i] == 'e' ? 'r' : 'e';
      ++record.letterErrors[(body[i] >= 'a' && body[i] <= 'z' ? body[i] - 'a' : 4)];
    }
    exerciseCounters = ExerciseCounters{};
    exerciseCounters.elapsed = 300;
    exerciseCounters.keyCount = 1540;
    exerciseCounters.errorCount = 40;
    exerciseCounters.speedWpm = 58;
  }
  TypedText text() const {
    return TypedText{body.c_str(), static_cast<int16_t>(body.size()),
                     static_cast<int16_t>(body.size()), wrong};
  }
};

void BM_ResultsPage(benchmark::State& state) {
  if (!useMode(static_cast<int16_t>(state.range(0)))) {
    state.SkipWithError("no display");
    return;
  }
  static Typed t;
  WeakLetter first{0, 0};
  if (drawResultsPage(appContext, 97, pagePractice, t.record, true, &first) != 0) {
    state.SkipWithError("the page was not drawn");
    return;
  }
  state.counters["weak"] = first.letter;
  for (auto _ : state) {
    WeakLetter weak{0, 0};
    benchmark::DoNotOptimize(drawResultsPage(appContext, 97, pagePractice, t.record, true, &weak));
  }
}
BENCHMARK(BM_ResultsPage)->Arg(5)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_ResultsTypedPage(benchmark::State& state) {
  if (!useMode(static_cast<int16_t>(state.range(0)))) {
    state.SkipWithError("no display");
    return;
  }
  static Typed t;
  const TypedText text = t.text();
  state.counters["pages"] = typedPageCount(appContext, text);
  if (drawTypedPage(appContext, text, 0) != 0) {
    state.SkipWithError("the page was not drawn");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(drawTypedPage(appContext, text, 0));
}
BENCHMARK(BM_ResultsTypedPage)->Arg(5)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
