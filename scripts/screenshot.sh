#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs quillkey in a virtual X server and takes screenshots of the whole screen.
#
#   scripts/screenshot.sh [options] OUT.png [OUT2.png ...]
#     -b DIR       build folder holding ./quillkey (default: build)
#     -s WxH       virtual screen size (default: 1920x1080)
#     -k KEYS      press KEYS first (xdotool key names, space separated, 400 ms apart, e.g.
#                  "Return Down Return Return" opens the first lesson)
#     -r WxH       then resize the window to WxH
#     -d SECONDS   wait before each shot (default: 1)
#     -n           a new learner: run in a fresh folder whose settings are the 1024x768 mode
#                  with the introduction off (the build folder's own files stay as they are)
#     -w           save the window only, not the whole screen
# Each further OUT file is taken DELAY seconds after the one before. Needs xvfb, xdotool,
# imagemagick. The program runs in the build folder and keeps its files there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build" screen=1920x1080 keys="" resize="" delay=1 fresh=0 windowOnly=0
while getopts "b:s:k:r:d:nw" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    s) screen=$OPTARG ;;
    k) keys=$OPTARG ;;
    r) resize=$OPTARG ;;
    d) delay=$OPTARG ;;
    n) fresh=1 ;;
    w) windowOnly=1 ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -ge 1 ]] || { sed -n '2,15p' "$0" >&2; exit 2; }
outs=()
for f in "$@"; do outs+=("$(cd "$(dirname "$f")" && pwd)/$(basename "$f")"); done
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 1; }
done

# A free display number, and the server on it.
disp=90
while [[ -e /tmp/.X11-unix/X$disp || -e /tmp/.X$disp-lock ]]; do disp=$((disp + 1)); done
Xvfb ":$disp" -screen 0 "${screen}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
app=""
learner=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  [[ -n "$learner" ]] && rm -rf "$learner"
  true
}
trap cleanup EXIT
export DISPLAY=":$disp"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# Without a window manager nothing gives the window the focus; XTest keys go to the focus.
source "$here/scripts/window-lib.sh"
cd "$build"
if [[ $fresh -eq 1 ]]; then
  learner=$(mktemp -d)
  writeLessonSettings "$learner/KEYRIX.DAT"
  cd "$learner"
fi
SDL_AUDIODRIVER=dummy "$build/quillkey" >/dev/null 2>&1 &
app=$!
waitForWindow || { echo "screenshot.sh: no Quillkey window appeared" >&2; exit 1; }
xdotool windowfocus --sync "$win"
sleep "$delay"
[[ -n "$keys" ]] && xdotool key --delay 400 $keys
if [[ -n "$resize" ]]; then
  xdotool windowsize --sync "$win" "${resize%x*}" "${resize#*x}"
  xdotool windowmove "$win" 0 0
fi
for out in "${outs[@]}"; do
  sleep "$delay"
  if [[ $windowOnly -eq 1 ]]; then
    import -window "$win" "$out"
  else
    import -window root "$out"
  fi
  echo "$out: $(xdotool getwindowgeometry "$win" | tr -s ' \n' ' ')"
done
