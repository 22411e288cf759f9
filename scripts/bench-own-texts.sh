#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The learner's own texts at start-up: scripts/bench-own-texts.sh -b BUILD prints, for a TEXTS
# folder of 50 texts of 256 KB, of 1,000 and of 3,000 such texts, the wall time and the peak
# memory of a start that only opens the main menu and closes (quillkey-replay, headless): the
# first start (the library is made) and the second (nothing changed), beside a start without
# TEXTS. Each figure is the median of 5 runs.
set -euo pipefail
build=build
while getopts b: o; do case $o in b) build=$OPTARG ;; *) exit 2 ;; esac; done
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/text.txt" <<'PY'
import random, sys
random.seed(1)
words = "the harbour wind carried small boats past the old market while children ran along the quay".split()
out, size = [], 0
while size < 256 * 1024 - 200:
    s = " ".join(random.choice(words) for _ in range(random.randint(6, 14))).capitalize() + ". "
    out.append(s)
    size += len(s)
open(sys.argv[1], "w").write("".join(out))
PY
printf 'wait 200\nclose\n' > "$work/script.txt"
# The median wall time (ms) and peak memory (KB) of 5 starts in folder $1; with "fresh", the
# library is removed before each (every start makes it).
measure() {
  python3 - "$1" "${2:-}" "$build/quillkey-replay" "$work/script.txt" <<'PY'
import glob, os, subprocess, sys, time
folder, fresh, program, script = sys.argv[1:5]
runs = []
for _ in range(5):
    if fresh:
        for f in glob.glob(folder + "/PRAC0*.GXL") + glob.glob(folder + "/MYTEXTS.LST"):
            os.remove(f)
    start = time.perf_counter()
    p = subprocess.Popen([program, script], cwd=folder, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    runs.append(((time.perf_counter() - start) * 1000, usage.ru_maxrss))
runs.sort()
print("%.1f ms, %d KB" % (runs[2][0], sorted(r[1] for r in runs)[2]))
PY
}
mkdir "$work/none"
echo "no TEXTS: $(measure "$work/none")"
for n in 50 1000 3000; do
  mkdir -p "$work/t$n/TEXTS"
  for i in $(seq -w 1 "$n"); do ln "$work/text.txt" "$work/t$n/TEXTS/text$i.txt"; done
  echo "$n texts of 256 KB, first start: $(measure "$work/t$n" fresh)"
  echo "$n texts of 256 KB, unchanged: $(measure "$work/t$n")"
done
