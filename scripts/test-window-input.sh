#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window device's input and sound on a bare X server:
#   - the mouse wheel moves through a selection list as Down and Up do: three steps down in
#     the Font list and Space pick the fourth font, which the settings file keeps;
#   - with no sound device (SDL's own choice of driver), a refused key's beep leaves at most
#     one line on standard error.
#   scripts/test-window-input.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/window-lib.sh"
windowTest
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

startXvfb 1280x1024x24
cd "$tmp"
writeLessonSettings KEYRIX.DAT
# No SDL_AUDIODRIVER: SDL looks for a sound server and then ALSA, as on a learner's machine.
"$build/quillkey" >out.txt 2>err.txt &
app=$!
waitForWindow || { echo "FAIL: no window" >&2; exit 1; }
sleep 1
xdotool windowfocus "$win"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
press() { for k in "$@"; do xdotool key "$k"; sleep 0.3; done; }

# The volume dialog, then Option, Font (the fourth item), its list; the wheel three steps down.
press Return Return Down Down Down Return
for _ in 1 2 3; do xdotool click 5; sleep 0.2; done
press space Return Escape
# Lesson, the first lesson, a refused key (Tab) that beeps, then back and out.
press Down Return Return
sleep 1
press Tab Tab Escape
sleep 1
press Escape Escape
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app" 2>/dev/null; then
  fail "the program did not leave"
  kill "$app"
fi
wait "$app" || true
app=""

# The typing font's name, bytes 3 to 15, each stored shifted by 0x80, unused bytes 0.
font=$(python3 -c 'b=open("KEYRIX.DAT","rb").read()[3:16]; print("".join(chr((c - 0x80) & 0xFF) for c in b if c not in (0, 0x80)))')
[ "$font" = FONT013.GFT ] || fail "three wheel steps down the Font list chose \"$font\", not FONT013.GFT"
lines=$(wc -l < err.txt)
[ "$lines" -le 1 ] || { fail "$lines lines on standard error with no sound device:"; cat err.txt >&2; }
echo "the wheel chose $font; standard error: $lines line(s) $(cat err.txt)"
exit $failed
