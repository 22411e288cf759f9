#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one libFuzzer target for a while: scripts/fuzz.sh TARGET SECONDS [JOBS], TARGET one of
# library, font, gif, settings, user_record, volumes, title_index, journal_csv, replay
# Builds the fuzz targets with clang in build-fuzz, makes a seed corpus on the fly and keeps
# the corpus and any crash in build-fuzz/fuzz-TARGET/.
# scripts/fuzz.sh build: builds every target and runs none (CI does this, so none rots).
set -euo pipefail
target=${1:?target: library, font, gif, settings, user_record, volumes, title_index, journal_csv, replay or build}
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-fuzz"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DQUILLKEY_FUZZ=ON -DQUILLKEY_CONTENT=OFF \
    -DQUILLKEY_TESTS=OFF -DQUILLKEY_BENCH=OFF >/dev/null
fi
if [[ "$target" == build ]]; then
  exec cmake --build "$build" -j"$(nproc)"
fi
seconds=${2:?seconds}
cmake --build "$build" --target "fuzz_$target" fuzz_seeds -j"$(nproc)" >/dev/null
work="$build/fuzz-$target"
mkdir -p "$work/corpus" "$work/artifacts"
"$build/fuzz_seeds" "$target" "$work/corpus"
cd "$work"
exec "$build/fuzz_$target" corpus -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1
