#!/usr/bin/env bash
# A real window under Xvfb: the first lesson is opened and typed into with XTest keys, then the
# program gets SIGTERM mid-line. It must end at once (the probe waits 3 s, then kills it) and
# save as Exit does: the settings and "USER.DAT" are written, the lesson is not counted.
#   scripts/test-window-close.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 1; }
tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
disp=120
while [[ -e /tmp/.X11-unix/X$disp || -e /tmp/.X$disp-lock ]]; do disp=$((disp + 1)); done
Xvfb ":$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$disp"
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$disp ]] && break; sleep 0.05; done
sleep 0.2

# Introduction off, Normal mode, 1024x768: name bytes are stored shifted by 0x80.
python3 - "$tmp/KEYRIX.DAT" <<'PY'
import sys
def name(text):
    return bytes((ord(c) + 0x80) & 0xFF for c in text).ljust(13, b"\0")
record = bytes([40, 0, 0]) + name("FONT011.GFT") + name(" " * 12) + name("PRAC000.GXL") + name("PHOTO000")
open(sys.argv[1], "wb").write(record)
PY
cd "$tmp"
out=$(SDL_AUDIODRIVER=dummy "$build/quillkey-desktop-probe" window --starts 1 --keys 12 --idle 1 \
  --prelude Return,Down,Return,Return -- "$build/quillkey")
echo "$out" | grep -E 'sigterm_exit|key_latency_samples'
echo "$out" | grep -q '^sigterm_exit: yes' || { echo "FAIL: SIGTERM in a lesson did not end the program" >&2; exit 1; }
[ "$(stat -c %s USER.DAT 2>/dev/null)" = 124 ] || { echo "FAIL: USER.DAT not saved" >&2; exit 1; }
# The lesson was being typed: nothing of it is counted (keys total at offset 116).
keys=$(od -An -tu4 -j116 -N4 USER.DAT | tr -d ' ')
[ "$keys" = 0 ] || { echo "FAIL: an abandoned lesson was counted ($keys keys)" >&2; exit 1; }
