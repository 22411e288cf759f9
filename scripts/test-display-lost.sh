#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window under Xvfb loses its display in three ways: the X server ends after a lesson
# was finished (on the results page), another client kills the program's connection mid-line
# (xdotool windowkill), and another client destroys the window mid-line (xdotool windowclose).
# Each time the program must save as for a close (the finished lesson counted, the one being
# typed not), remove its lock, say "Error -5001 [gui:N]" on standard output, print nothing of
# Xlib's, and end with status 1. A display that is not there at the start is said at once:
# status 1, nothing written, no lock (not a program that runs on unseen).
#   scripts/test-display-lost.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/window-lib.sh"
windowTest
fail() { echo "FAIL: $*" >&2; [[ -f "$tmp/run/err.txt" ]] && cat "$tmp/run/err.txt" >&2; exit 1; }

startServer() { startXvfb 1280x1024x24; }

# A folder with its own one-line lesson; everything else comes from beside the program.
mkdir "$tmp/src"
printf 'Short\nA short line\n\nfj fj\n' > "$tmp/src/les001.txt"
printf '[lesson]\nShort\n' > "$tmp/src/info.ini"
"$build/quillkey-pack" exercise "$tmp/src/les001.txt" "$tmp/src/LES001.TXT" >/dev/null
"$build/quillkey-pack" ini "$tmp/src/info.ini" "$tmp/src/INFO.INI" >/dev/null
"$build/quillkey-pack" library "$tmp/src/LESSON.GXL" "$tmp/src/INFO.INI" "$tmp/src/LES001.TXT" >/dev/null

# Starts the program in a fresh folder and opens the lesson (the volume dialog when the
# catalogue has several volumes, then Lesson and the first lesson).
startProgram() {
  rm -rf "$tmp/run"
  mkdir "$tmp/run"
  cp "$tmp/src/LESSON.GXL" "$tmp/run/"
  writeLessonSettings "$tmp/run/KEYRIX.DAT"
  (cd "$tmp/run" && exec env SDL_AUDIODRIVER=dummy "$build/quillkey" >out.txt 2>err.txt) &
  app=$!
  waitForWindow || fail "no window"
  sleep 1
  xdotool windowfocus "$win"
  for k in Return Down Return Return; do xdotool key "$k"; sleep 0.5; done
  sleep 2  # the lesson's screen is drawn; a busy machine takes its time
}

# Waits for the program to end by itself, then checks what it left.
#   expectEnd CASE KEYS_COUNTED
expectEnd() {
  local status=0
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$app" 2>/dev/null && fail "$1: the program is still running 5 s after losing its display"
  wait "$app" || status=$?
  app=""
  cd "$tmp/run"
  [ "$status" = 1 ] || fail "$1: exit status $status"
  grep -qE '^Error -5001 \[gui:[0-9]+\]$' out.txt || fail "$1: no report on standard output: $(cat out.txt)"
  ! grep -qi 'XIO\|X Error\|fatal' err.txt || fail "$1: Xlib's message on standard error"
  [ "$(stat -c %s KEYRIX.DAT)" = 55 ] || fail "$1: settings not saved"
  [ "$(stat -c %s USER.DAT 2>/dev/null)" = 124 ] || fail "$1: USER.DAT not saved"
  keys=$(od -An -tu4 -j116 -N4 USER.DAT | tr -d ' ')
  [ "$keys" = "$2" ] || fail "$1: $keys keys counted, expected $2"
  [ ! -e QUILLKEY.LCK ] || fail "$1: the lock file stayed"
  ! ls .*.tmp >/dev/null 2>&1 || fail "$1: a temporary file stayed"
  echo "$1: saved, $keys keys counted, status 1, $(cat out.txt)"
  cd "$tmp"
}

# No display at the start: DISPLAY names a server that is not there. (Not one this script
# started and stopped: the servers of tests run beside it take the lowest free numbers, and
# the program would open its window on one of theirs.)
mkdir "$tmp/none"
status=0
(cd "$tmp/none" && DISPLAY=:65000 timeout 10 "$build/quillkey" >out.txt 2>err.txt) || status=$?
[ "$status" = 1 ] || fail "no display: exit status $status"
grep -q '^quillkey: no window system' "$tmp/none/err.txt" || fail "no display: not said: $(cat "$tmp/none/err.txt")"
[ "$(ls "$tmp/none")" = "$(printf 'err.txt\nout.txt')" ] || fail "no display: files left: $(ls "$tmp/none")"
echo "no display at the start: status 1, said, nothing written"

# The X server ends on the results page of a finished lesson: its 5 keys are counted.
startServer
startProgram
xdotool type --delay 120 'fj fj'
xdotool key Return
sleep 3
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=""
expectEnd "server ended on the results page" 5

# Another client kills the connection mid-line: nothing of the lesson is counted.
startServer
startProgram
xdotool type --delay 120 'fj'
sleep 0.3
xdotool windowkill "$win"
expectEnd "connection killed mid-line" 0
stopAll

# Another client destroys the window mid-line.
startServer
startProgram
xdotool type --delay 120 'fj'
sleep 0.3
xdotool windowclose "$win"
expectEnd "window destroyed mid-line" 0
stopAll
