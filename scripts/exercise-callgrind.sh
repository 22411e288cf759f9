#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Counts the instructions of a replayed 1,000-key exercise under callgrind: lesson 1 typed
# without a mistake (in the default Drill mode with its typing font), the results page, Y to
# the retry question, then the keys left to make 1,000 and Escape. Prints the whole program's
# count and the count inside typeLine, and the part of each that went to the snapshots the
# script takes to stay in step (about 22 million instructions each).
# Usage: scripts/exercise-callgrind.sh [BUILD_DIR]
set -eu
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$build"/*.GXL "$build"/FONT.* "$build"/PHOTO* "$build"/VOLUME.DAT; do ln -s "$f" "$work/"; done
python3 - "$src/content/lessons/les001.txt" "$work/keys.txt" <<'PY'
import sys
body = ' '.join(open(sys.argv[1]).read().split('\n', 3)[3].split())
def typed(text):
    out = ''
    for i in range(0, len(text), 60):
        chunk = text[i:i + 60]
        out += ('key Space\ntype ' + chunk[1:] + '\n') if chunk.startswith(' ') else ('type ' + chunk + '\n')
    return out
s = ('wait 3000\nkey Enter\nwait 1000\nsnap s1.png\nkey Enter\nwait 500\nkey Down\nkey Enter\n'
     'wait 500\nsnap s2.png\nkey Enter\nwait 1000\nsnap s3.png\ngap 20\n')
s += typed(body)
s += 'gap 150\nwait 3000\nkey Enter\nwait 500\nsnap s4.png\nkey y\nwait 1000\nsnap s5.png\ngap 20\n'
s += typed(body[:1000 - len(body)])
s += 'gap 150\nkey Esc\nwait 500\nsnap s6.png\n'
open(sys.argv[2], 'w').write(s)
PY
cd "$work"
valgrind --tool=callgrind --callgrind-out-file=all.out "$build/quillkey-replay" keys.txt 2>&1 |
  sed -n 's/.*Collected : /whole replay: /p'
valgrind --tool=callgrind --callgrind-out-file=typing.out "--toggle-collect=typeLine(*" \
  "$build/quillkey-replay" keys.txt 2>&1 | sed -n 's/.*Collected : /inside typeLine: /p'
callgrind_annotate --inclusive=yes all.out 2>/dev/null | grep 'writeIndexedPng(' | head -1 |
  sed 's/ *\([0-9,]*\).*/of which snapshots: \1/'
callgrind_annotate --inclusive=yes typing.out 2>/dev/null | grep 'writeIndexedPng(' | head -1 |
  sed 's/ *\([0-9,]*\).*/of which snapshots inside typeLine: \1/'
