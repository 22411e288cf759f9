#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two learners typing at once on one computer, in two windows of a bare X server: Ann and Ben
# each start from a terminal (--learner NAME), type lesson 1 with their keys interleaved, and
# leave; each journal then holds their one lesson and each "USER.DAT" their own keys.
#   scripts/test-window-learners.sh BUILD_DIR [SHOT.png]
# With SHOT, the screen with both windows mid-lesson is kept there.
set -euo pipefail
build=$(cd "$1" && pwd)
shot=${2:-}
source "$(dirname "$0")/window-lib.sh"
windowTest
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

startXvfb 1600x900x24
cd "$tmp"
# A lesson library of one short lesson here, found before the built one; the learners'
# folders with the introduction off.
printf 'Home Keys\nTwo windows\n\nfj jf\n' > les001.src
printf '[lesson]\nHome Keys\n' > info.src
"$build/quillkey-pack" exercise les001.src les001.txt >/dev/null
"$build/quillkey-pack" ini info.src info.ini >/dev/null
"$build/quillkey-pack" library LESSON.GXL info.ini les001.txt >/dev/null
for who in Ann Ben; do
  mkdir -p "learners/$who"
  printf 'learner = %s\n' "$who" > "learners/$who/QUILLKEY.INI"
  writeLessonSettings "learners/$who/KEYRIX.DAT"
done

"$build/quillkey" --learner Ann >ann.txt 2>&1 &
ann=$!
app=$ann
waitForWindow || { echo "FAIL: no window for Ann" >&2; exit 1; }
winAnn=$win
"$build/quillkey" --learner Ben >ben.txt 2>&1 &
ben=$!
winBen=""
for _ in $(seq 600); do
  winBen=$(xdotool search --name '^Quillkey$' 2>/dev/null | grep -vx "$winAnn" | head -1) || true
  [[ -n "$winBen" ]] && break
  sleep 0.05
done
[[ -n "$winBen" ]] || { kill "$ben"; echo "FAIL: no window for Ben" >&2; exit 1; }
xdotool windowmove "$winBen" 800 0
sleep 1

# One key into one window: focused first, as a learner's click would.
keyTo() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; xdotool key "$2"; sleep 0.25; }
both() { for k in "$@"; do keyTo "$winAnn" "$k"; keyTo "$winBen" "$k"; done; }

# The volume dialog, then Lesson, its first lesson; the lesson typed key by key in turn.
both Return Down Return Return
sleep 1
both f j space j
[[ -n "$shot" ]] && import -window root "$shot"
both f Return
sleep 1
# The congratulation or results, the retry question refused, then Exit from the menu.
both Escape
sleep 0.5
both Return
sleep 0.5
both n
sleep 0.5
both Escape
for pid in "$ann" "$ben"; do
  for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then fail "a window did not leave"; kill "$pid"; fi
  wait "$pid" || fail "a program ended with $?"
done
app=""

for who in Ann Ben; do
  result=$(python3 - "learners/$who" <<'PY'
import sqlite3, struct, sys
folder = sys.argv[1]
rows = sqlite3.connect(folder + "/JOURNAL.DB").execute("SELECT member, finished FROM exercise").fetchall()
keys = struct.unpack_from("<I", open(folder + "/USER.DAT", "rb").read(), 116)[0]
print(f"{rows} {keys}")
PY
) || { fail "$who has no journal"; continue; }
  echo "$who: $result"
  [[ "$result" == "[('les001.txt', 1)] "[1-9]* ]] || fail "$who's journal and keys: $result"
done
exit $failed
