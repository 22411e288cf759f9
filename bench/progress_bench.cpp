// SPDX-License-Identifier: GPL-3.0-or-later
// The Progress pages on a journal of 10,000 exercises and 300,000 character rows (or as many as
// QUILLKEY_BENCH_EXERCISES says): reading
// what the pages show (every query they make), and drawing each page at 1024 x 768 in 256
// colours on the headless device, as the learner waits for them.
//
// Runs in the build folder, where the font library the pages draw with is. The journal is
// made once in a temporary folder there; QUILLKEY_BENCH_JOURNAL names another one to use.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/context.h"
#include "app/display.h"
#include "data/journal.h"
#include "data/title_index.h"
#include "stats/progress.h"
#include "ui/buttons.h"

namespace {

// The folder made for the journal, removed at the end.
std::string madeFolder;
struct RemoveFolder {
  ~RemoveFolder() {
    std::error_code ec;
    if (!madeFolder.empty()) std::filesystem::remove_all(madeFolder, ec);
  }
} removeFolder;

// QUILLKEY_BENCH_JOURNAL names a journal to use (made there, and kept, when it is missing);
// QUILLKEY_BENCH_EXERCISES the number of exercises of one made (10,000 unless given).
std::string makeJournal() {
  std::string path;
  if (const char* given = std::getenv("QUILLKEY_BENCH_JOURNAL")) {
    path = given;
    if (std::filesystem::exists(path)) return path;
  } else {
    std::string folder = std::filesystem::current_path().string() + "/progress-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return "";
    madeFolder = folder;
    path = folder + "/JOURNAL.DB";
  }
  const char* count = std::getenv("QUILLKEY_BENCH_EXERCISES");
  const int exercises = count != nullptr ? std::atoi(count) : 10000;
  Journal j;
  if (openJournal(j, path) != 0) return "";
  sqlite3_exec(j.db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  // A year and a half of lessons and passages, 30 characters of each exercise with errors.
  for (int n = 0; n < exercises; ++n) {
    JournalExercise e;
    const int64_t start = 1767225600000LL + n * 4320000LL;
    e.started = isoUtc(start);
    e.ended = isoUtc(start + 240000);
    e.kind = n % 4 == 0 ? kindPractice : kindLesson;
    char member[16];
    std::snprintf(member, sizeof member, e.kind == kindLesson ? "les%03d.txt" : "PRAC%03d.TXT",
                  n % 39 + 1);
    e.member = member;
    e.title = "An exercise of the bench";
    e.seconds = 240;
    e.keys = 1200 + n % 300;
    e.errors = static_cast<uint32_t>(n % 61);
    e.speedWpm = 15 + n % 45;
    e.accuracy = 90 + n % 10;
    e.finished = n % 9 != 0;
    KeyTally t;
    clearKeyTally(t);
    for (int k = 0; k < 30; ++k) {
      const uint8_t ch = static_cast<uint8_t>(33 + (n * 7 + k * 3) % 94);
      for (int i = 0; i < 40; ++i) {
        const bool wrong = (i + k + n) % 29 == 0;
        tallyKey(t, ch, wrong ? static_cast<uint8_t>(ch == 126 ? 33 : ch + 1) : ch);
        if (!wrong) timeKey(t, ch, 120 + static_cast<uint32_t>(i));
      }
    }
    recordExercise(j, e, &t);
  }
  closeJournal(j);
  return path;
}

struct Screen {
  bool ready = false;
  Screen() {
    AppContext& ctx = appContext;
    videoModeCandidates[0] = 40;  // 1024 x 768, 256 colours
    if (setUpDisplay(ctx, videoModeCandidates) != 0) return;
    const int16_t world[4] = {0, 0, 1024, 768};
    const int16_t viewport[4] = {0, 0, ctx.maxX, ctx.maxY};
    std::memcpy(ctx.world, world, sizeof world);
    std::memcpy(ctx.viewport, viewport, sizeof viewport);
    if (setUpViewport(ctx) != 0) return;
    std::snprintf(ctx.libPractice.fileName, sizeof ctx.libPractice.fileName, "PRAC000.GXL");
    std::snprintf(ctx.libPhoto.fileName, sizeof ctx.libPhoto.fileName, "PHOTO000");
    nameLibraries(ctx);
    readTitleIndex(ctx, lessonTitles, practiceTitles);
    const std::string path = makeJournal();
    ready = !path.empty() && openJournal(journal, path) == 0;
    beginUi(ctx);
  }
};

Screen& screen() {
  static Screen s;
  return s;
}

void BM_ProgressReadJournal(benchmark::State& state) {
  if (!screen().ready) {
    state.SkipWithError("no display or journal");
    return;
  }
  static ProgressData data;
  for (auto _ : state) benchmark::DoNotOptimize(loadProgressData(appContext, data));
  state.counters["days"] = data.dayCount;
  state.counters["recent"] = data.recentCount;
}
BENCHMARK(BM_ProgressReadJournal)->Unit(benchmark::kMillisecond);

// One page read from the journal and drawn whole, as opening the pages does.
void BM_ProgressOpenPage(benchmark::State& state) {
  if (!screen().ready) {
    state.SkipWithError("no display or journal");
    return;
  }
  static ProgressData data;
  const int16_t page = static_cast<int16_t>(state.range(0));
  for (auto _ : state) {
    loadProgressData(appContext, data);
    benchmark::DoNotOptimize(drawProgressPage(appContext, data, page, 0));
  }
}
BENCHMARK(BM_ProgressOpenPage)->DenseRange(pageByDay, pageCourse)->Unit(benchmark::kMillisecond);

// Turning to a page: the drawing alone, the figures already read.
void BM_ProgressDrawPage(benchmark::State& state) {
  if (!screen().ready) {
    state.SkipWithError("no display or journal");
    return;
  }
  static ProgressData data;
  loadProgressData(appContext, data);
  const int16_t page = static_cast<int16_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(drawProgressPage(appContext, data, page, 0));
}
BENCHMARK(BM_ProgressDrawPage)->DenseRange(pageByDay, pageCourse)->Unit(benchmark::kMillisecond);

}  // namespace
