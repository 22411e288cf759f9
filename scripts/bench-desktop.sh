#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop measurements, printed as "name: value" lines:
#   - the machine's floor: the CPU of a bare poll() loop waking as often as the kit's idle polls
#   - idle CPU of the headless program polling for 5 s of wall clock (quillkey-replay --realtime)
#   - in a real window under Xvfb: start-up to the first painted frame, idle CPU and wake-ups
#     per second at rest, resident memory, and the latency from a key injected with XTest to
#     the first changed pixel of its echo (200 keys: median and 95th percentile), in the first
#     lesson and in the first practice (its clock running)
#   - the same figures for a window of the kit alone that fills a cell per key
#     (quillkey-key-echo), and for a bare X window that does the same (the floor to read the
#     others against), and a typing check: every printable character, Shift included,
#     typed into the window device arrives as that character
#
#   scripts/bench-desktop.sh [-b BUILD] [-s WxH] [-k KEYS] [-i SECONDS] [-n STARTS] [-g]
#     -b  build folder (default: build)      -s  virtual screen (default: 1920x1080)
#     -k  keys to time (default: 200)        -i  idle seconds (default: 5)
#     -n  starts to time (default: 5)        -g  also run the quillkey-bench micro-benchmarks
# Needs xvfb and the probe (built when libx11-dev, libxext-dev and libxtst-dev are present).
# Figures depend on the machine and its load; nothing here is a pass/fail test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build" screen=1920x1080 keys=200 idle=5 starts=5 micro=0
while getopts "b:s:k:i:n:g" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    s) screen=$OPTARG ;;
    k) keys=$OPTARG ;;
    i) idle=$OPTARG ;;
    n) starts=$OPTARG ;;
    g) micro=1 ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
probe="$build/quillkey-desktop-probe"
for f in "$build/quillkey" "$build/quillkey-replay" "$build/quillkey-key-echo" "$probe"; do
  [[ -x "$f" ]] || { echo "bench-desktop.sh: $f is not built" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "bench-desktop.sh: Xvfb is missing" >&2; exit 1; }
work=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "== this machine's floor: a bare poll() every 8 ms for ${idle} s"
"$probe" floor --idle "$idle" --period 8

echo "== headless: an idle poll loop for ${idle} s of wall clock"
printf 'wait %d\nclose\n' "$(awk "BEGIN { print int($idle * 1000) }")" > "$work/idle.txt"
(cd "$build" && "$probe" run -- ./quillkey-replay "$work/idle.txt" --realtime) | sed 's/^/headless_/'

source "$here/scripts/window-lib.sh"
startXvfb "${screen}x24"

# The learner's first lesson in Normal mode at 1024x768, the introduction off: the settings file
# holds the mode, the two flags and the four names, each name byte shifted by 0x80.
mkdir "$work/lesson"
writeLessonSettings "$work/lesson/KEYRIX.DAT"
echo "== window under Xvfb ${screen}: ${starts} starts, ${idle} s idle, ${keys} keys into lesson 1"
# The volume dialog (OK), Lesson, the first lesson; keys then type and erase on its first line.
(cd "$work/lesson" && "$probe" window --starts "$starts" --keys "$keys" --idle "$idle" \
  --prelude Return,Down,Return,Return --edit 1 -- "$build/quillkey")

echo "== the same lesson on the UK keyboard (keyboard = gb: drawn ISO, typed by the program's map)"
mkdir "$work/lesson-gb"
writeLessonSettings "$work/lesson-gb/KEYRIX.DAT"
printf 'keyboard = gb\n' > "$work/lesson-gb/QUILLKEY.INI"
(cd "$work/lesson-gb" && "$probe" window --starts 1 --keys "$keys" --idle "$idle" \
  --prelude Return,Down,Return,Return --edit 1 -- "$build/quillkey") | sed 's/^/gb_/'

echo "== the same window, ${keys} keys into practice 1 with its clock running (Normal mode)"
# The volume dialog (OK), Practice, the first practice; the first key starts the clock, and the
# pause after the keys is a Practice paused mid-line.
# Timed twice: the first changed band is the panel (its values follow the echo), then the
# typed line itself (below row 300 of the 1024x768 window).
(cd "$work/lesson" && "$probe" window --starts 1 --keys "$keys" --idle "$idle" \
  --prelude Return,Down,Down,Return,Return --edit 1 -- "$build/quillkey") | sed 's/^/practice_panel_/'
(cd "$work/lesson" && "$probe" window --starts 1 --keys "$keys" --idle "$idle" --from-row 300 \
  --prelude Return,Down,Down,Return,Return --edit 1 -- "$build/quillkey") | sed 's/^/practice_/'

# Screens that answer keys without typing: each key moves a highlight or turns a page; the
# first changed band is the old highlight going (or the page's top line).
for screenKeys in "main_menu Return Down,Up" "lesson_list Return,Down,Return Down,Up" \
                  "progress Return,Down,Down,Down,Down,Down,Return Right,Left"; do
  read -r name prelude cycle <<<"$screenKeys"
  echo "== the same window, ${keys} keys in the ${name//_/ } ($cycle in turn)"
  mkdir -p "$work/$name" && writeLessonSettings "$work/$name/KEYRIX.DAT"
  (cd "$work/$name" && "$probe" window --starts 1 --keys "$keys" --idle "$idle" \
    --prelude "$prelude" --cycle "$cycle" -- "$build/quillkey") | sed "s/^/${name}_/"
done

echo "== the kit's own floor: a window of the kit that fills a cell per key (quillkey-key-echo)"
(cd "$build" && "$probe" window --starts "$starts" --keys "$keys" --idle "$idle" -- ./quillkey-key-echo --quiet) |
  sed 's/^/kit_/'

echo "== a bare X window, the same measurements"
"$probe" window --starts "$starts" --keys "$keys" --idle "$idle" -- "$probe" bare | sed 's/^/bare_/'

echo "== typing check: printable ASCII into the window device"
(cd "$build" && "$probe" keys -- ./quillkey-key-echo) || echo "typing check FAILED"

if [[ $micro -eq 1 ]]; then
  echo "== micro-benchmarks (headless device)"
  "$build/quillkey-bench" --benchmark_min_time=0.5
fi
