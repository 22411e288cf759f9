// SPDX-License-Identifier: GPL-3.0-or-later
// The journal: recording one exercise of 3,000 keys (synced to disk, as the program does), and
// each query of the Progress pages on a journal of 10,000 exercises and 300,000 character rows,
// and opening that journal (what start-up pays).
//
// The files go to a temporary folder of the working directory's file system (not a tmpfs, where
// a sync costs nothing).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/journal.h"
#include "data/learner.h"

namespace {

// Never destroyed: the cleanup below runs at exit, after a function's own static would be gone.
std::string benchFolder() {
  static const std::string* folder = [] {
    std::string templ = std::filesystem::current_path().string() + "/journal-bench-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("journal bench: a folder for its files");
      std::exit(1);
    }
    return new std::string(templ);
  }();
  return *folder;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
  }
} cleanup;

constexpr int64_t day = 86400000;
constexpr int64_t firstStart = 1767225600000;  // 2026-01-01

JournalExercise exerciseAt(int64_t ms, int n) {
  JournalExercise e;
  e.started = isoUtc(ms);
  e.ended = isoUtc(ms + 300000);
  e.kind = n % 5 == 0 ? 2 : 1;
  char member[16];
  std::snprintf(member, sizeof member, e.kind == 1 ? "les%03d.txt" : "PRAC%03d.TXT", n % 60 + 1);
  e.member = member;
  e.title = "Generated exercise";
  e.seconds = 300;
  e.keys = 3000;
  e.errors = static_cast<uint32_t>(n % 97);
  e.speedWpm = 20 + n % 40;
  e.accuracy = 95;
  e.aimBefore = 30;
  e.aimAfter = 30;
  e.finished = n % 7 != 0;
  return e;
}

// 3,000 keys over 30 characters (100 each), a few typed wrong: 30 character rows.
KeyTally tallyOf(int n) {
  KeyTally t;
  clearKeyTally(t);
  for (int i = 0; i < 3000; ++i) {
    const uint8_t want = static_cast<uint8_t>(32 + (i % 30 + n) % 95);
    const bool wrong = (i * 31 + n) % 53 == 0;
    tallyKey(t, want, wrong ? static_cast<uint8_t>(32 + (want + 1) % 95) : want);
    if (!wrong) timeKey(t, want, 150 + (i % 100));
  }
  return t;
}

void BM_RecordOneExerciseOf3000Keys(benchmark::State& state) {
  const std::string path = benchFolder() + "/record.db";
  Journal j;
  if (openJournal(j, path) != 0) {
    state.SkipWithError("cannot open the journal");
    return;
  }
  const KeyTally t = tallyOf(3);
  int n = 0;
  for (auto _ : state) {
    if (recordExercise(j, exerciseAt(firstStart + n * 60000LL, n), &t) != 0) {
      state.SkipWithError("record failed");
      break;
    }
    ++n;
  }
  closeJournal(j);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordOneExerciseOf3000Keys)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an exercise's end adds before its results page: "USER.DAT" and the settings replaced
// atomically (each written, synced, renamed, its folder synced), in the bench's folder.
void BM_SaveAfterExercise(benchmark::State& state) {
  char old[4096];
  if (getcwd(old, sizeof old) == nullptr || chdir(benchFolder().c_str()) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  UserRecord counted{};
  counted.aimWpm = 20;
  for (auto _ : state) {
    ++counted.totalKeys;
    saveAfterExercise(counted);
  }
  std::remove("USER.DAT");
  std::remove("KEYRIX.DAT");
  if (chdir(old) != 0) state.SkipWithError("cannot go back");
}
BENCHMARK(BM_SaveAfterExercise)->Unit(benchmark::kMillisecond)->UseRealTime();

// The large journal, made once: 10,000 exercises over a year and a half, 30 rows each.
const std::string& largeJournal() {
  static const std::string path = [] {
    const std::string p = benchFolder() + "/large.db";
    Journal j;
    if (openJournal(j, p) != 0) return p;
    // Made as fast as possible; the measured queries do not depend on how it was synced.
    sqlite3_exec(j.db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    for (int n = 0; n < 10000; ++n) {
      const KeyTally t = tallyOf(n % 95);
      recordExercise(j, exerciseAt(firstStart + n * (day / 20) + (n % 13) * 600000LL, n), &t);
    }
    closeJournal(j);
    return p;
  }();
  return path;
}

struct Large {
  Journal j;
  explicit Large(benchmark::State& state) {
    if (openJournal(j, largeJournal()) != 0) state.SkipWithError("cannot open the large journal");
  }
  ~Large() { closeJournal(j); }
};

void BM_OpenLargeJournal(benchmark::State& state) {
  largeJournal();
  for (auto _ : state) {
    Journal j;
    benchmark::DoNotOptimize(openJournal(j, largeJournal()));
    closeJournal(j);
  }
}
BENCHMARK(BM_OpenLargeJournal)->Unit(benchmark::kMillisecond);

void BM_QueryDays(benchmark::State& state) {
  Large l(state);
  std::vector<JournalDay> out;
  for (auto _ : state) benchmark::DoNotOptimize(journalDays(l.j, 30, out));
  state.counters["days"] = static_cast<double>(out.size());
}
BENCHMARK(BM_QueryDays)->Unit(benchmark::kMillisecond);

void BM_QueryRecentPage(benchmark::State& state) {
  Large l(state);
  std::vector<JournalExercise> out;
  int total = 0;
  for (auto _ : state) benchmark::DoNotOptimize(journalRecent(l.j, 0, 20, out, &total));
  state.counters["total"] = total;
}
BENCHMARK(BM_QueryRecentPage)->Unit(benchmark::kMillisecond);

void BM_QueryRecentLastPage(benchmark::State& state) {
  Large l(state);
  std::vector<JournalExercise> out;
  for (auto _ : state) benchmark::DoNotOptimize(journalRecent(l.j, 9980, 20, out));
}
BENCHMARK(BM_QueryRecentLastPage)->Unit(benchmark::kMillisecond);

void BM_QueryKeyStats(benchmark::State& state) {
  Large l(state);
  std::vector<JournalKeyStat> out;
  for (auto _ : state) benchmark::DoNotOptimize(journalKeyStats(l.j, out));
  state.counters["keys"] = static_cast<double>(out.size());
}
BENCHMARK(BM_QueryKeyStats)->Unit(benchmark::kMillisecond);

void BM_QueryWeakestKeys(benchmark::State& state) {
  Large l(state);
  std::vector<JournalKeyStat> out;
  for (auto _ : state) benchmark::DoNotOptimize(journalWeakestKeys(l.j, 5, out));
}
BENCHMARK(BM_QueryWeakestKeys)->Unit(benchmark::kMillisecond);

void BM_QueryMemberBests(benchmark::State& state) {
  Large l(state);
  std::vector<JournalMemberBest> out;
  for (auto _ : state) benchmark::DoNotOptimize(journalMemberBests(l.j, out));
  state.counters["members"] = static_cast<double>(out.size());
}
BENCHMARK(BM_QueryMemberBests)->Unit(benchmark::kMillisecond);

void BM_QueryFirstUnfinishedLesson(benchmark::State& state) {
  Large l(state);
  std::vector<std::string> course;
  for (int i = 1; i <= 80; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "les%03d.txt", i);
    course.push_back(name);
  }
  for (auto _ : state) benchmark::DoNotOptimize(journalFirstUnfinishedLesson(l.j, course));
}
BENCHMARK(BM_QueryFirstUnfinishedLesson)->Unit(benchmark::kMillisecond);

void BM_QueryTotals(benchmark::State& state) {
  Large l(state);
  JournalTotals total;
  std::vector<std::pair<std::string, JournalTotals>> days;
  for (auto _ : state)
    benchmark::DoNotOptimize(journalTotals(l.j, firstStart + 500 * day, 7, total, days));
}
BENCHMARK(BM_QueryTotals)->Unit(benchmark::kMillisecond);

}  // namespace
