# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions shared by the scripts that run the program in a real window under Xvfb.
# Source it; each function says what it sets.

# startXvfb SIZE: a virtual X server on a free display, screen SIZE (WxHxDEPTH); sets xvfb
# (its pid) and exports DISPLAY. The server picks the display itself (-displayfd), so
# scripts started at the same time never race for one. -noreset: a server resets when its last
# client leaves, and a reset drops a connection still being set up, so a program starting while
# a probe (xdotool) left would find no display on a loaded machine.
startXvfb() {
  local named
  named=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$named" >/dev/null 2>&1 &
  xvfb=$!
  waitForDisplay "$named" Xvfb
}

# startKeymapServer SIZE: as startXvfb, but a server whose keymap setxkbmap can change (this
# Xvfb keeps its own): Xvnc with no network port and no viewer. False when it is missing.
startKeymapServer() {
  command -v Xvnc >/dev/null || return 1
  local named w h d
  named=$(mktemp)
  IFS=x read -r w h d <<<"$1"
  Xvnc -displayfd 3 -geometry "${w}x${h}" -depth "$d" -SecurityTypes None -rfbport -1 \
    -nolisten tcp -noreset 3>"$named" >/dev/null 2>&1 &
  xvfb=$!
  waitForDisplay "$named" Xvnc
}

# waitForDisplay FILE NAME: the display number the server wrote into FILE, exported.
waitForDisplay() {
  local named=$1
  for _ in $(seq 200); do [[ -s "$named" ]] && break; sleep 0.05; done
  local disp
  disp=$(tr -dc 0-9 < "$named")
  rm -f "$named"
  [[ -n "$disp" ]] || { echo "$2 did not start" >&2; return 1; }
  export DISPLAY=":$disp"
  sleep 0.2
}

# writeLessonSettings FILE: preferences with the introduction off, Normal mode and 1024x768
# (the name bytes are stored shifted by 0x80).
writeLessonSettings() {
  python3 - "$1" <<'PY'
import sys
def name(text):
    return bytes((ord(c) + 0x80) & 0xFF for c in text).ljust(13, b"\0")
record = bytes([40, 0, 0]) + name("FONT011.GFT") + name(" " * 12) + name("PRAC000.GXL") + name("PHOTO000")
open(sys.argv[1], "wb").write(record)
PY
}

# waitForWindow: the program's window id in win, after up to 30 s (a loaded machine); false
# when none came.
waitForWindow() {
  win=""
  for _ in $(seq 600); do
    win=$(xdotool search --name '^Quillkey$' 2>/dev/null | head -1) && [[ -n "$win" ]] && return 0
    sleep 0.05
  done
  return 1
}

# windowTest TOOL...: the common start of a window test: the tools it needs must be there;
# sets tmp (a fresh folder, removed at exit with the program and the server) and empties
# xvfb and app (the pids that stopAll ends).
windowTest() {
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
  done
  tmp=$(mktemp -d)
  xvfb="" app=""
  trap 'stopAll; rm -rf "$tmp"' EXIT
}

# stopAll: ends the program (app) and the server (xvfb) this script started, if still there.
stopAll() {
  if [[ -n "$app" ]]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; fi
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  app="" xvfb=""
  return 0
}
