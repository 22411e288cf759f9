#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's geometry on a bare X server (no window manager), 1024x768 mode:
#   - on a 1366x768 screen the first window fits the screen with room for a frame (938x704),
#     and its picture, smaller than the mode, is averaged (colours between the palette's
#     appear) where a screen that holds it at 1:1 shows only the frame's own colours;
#   - F11 makes the window cover the screen, a second F11 puts it back as it was.
#   scripts/test-window-geometry.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/window-lib.sh"
windowTest import convert
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Starts the program on a new screen of the given size; sets win.
startOn() {
  startXvfb "$1x24"
  rm -rf "$tmp/run" && mkdir "$tmp/run"
  writeLessonSettings "$tmp/run/KEYRIX.DAT"
  (cd "$tmp/run" && exec env SDL_AUDIODRIVER=dummy "$build/quillkey" >out.txt 2>&1) &
  app=$!
  waitForWindow || { echo "FAIL: no window on $1" >&2; cat "$tmp/run/out.txt" >&2; exit 1; }
  sleep 1.5
}

# "X Y W H" of the window.
geometry() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$win")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Distinct colours in the window's picture.
coloursShown() {
  import -window root "$tmp/shot.png"
  local g=($(geometry))
  convert "$tmp/shot.png" -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage -format %k info:
}

startOn 1920x1080
sharp=$(coloursShown)
[ "$(geometry)" = "448 164 1024 768" ] || fail "1:1 window at $(geometry)"
stopAll

startOn 1366x768
first=$(geometry)
[ "$first" = "214 40 938 704" ] || fail "first window on 1366x768 at $first, expected 938x704 at 214,40"
shrunk=$(coloursShown)
echo "colours shown: $sharp at 1:1, $shrunk at 938x704"
[ "$shrunk" -gt $((sharp * 2)) ] || fail "the picture below 1:1 is not averaged ($shrunk colours against $sharp)"

xdotool key F11
sleep 1
[ "$(geometry)" = "0 0 1366 768" ] || fail "F11 left the window at $(geometry)"
xdotool key F11
sleep 1
[ "$(geometry)" = "$first" ] || fail "the second F11 left the window at $(geometry), not $first"
echo "first window $first, F11 and F11 again: $(geometry)"
exit $failed
