#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real window under Xvfb: the first lesson is opened and typed into with XTest keys, then the
# program gets SIGTERM mid-line. It must end at once (the probe waits 3 s, then kills it) and
# save as Exit does: the settings and "USER.DAT" are written, the lesson is not counted.
#   scripts/test-window-close.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/window-lib.sh"
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 1; }
tmp=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
startXvfb 1280x1024x24
writeLessonSettings "$tmp/KEYRIX.DAT"
cd "$tmp"
out=$(SDL_AUDIODRIVER=dummy "$build/quillkey-desktop-probe" window --starts 1 --keys 12 --idle 1 \
  --prelude Return,Down,Return,Return -- "$build/quillkey")
echo "$out" | grep -E 'sigterm_exit|key_latency_samples'
echo "$out" | grep -q '^sigterm_exit: yes' || { echo "FAIL: SIGTERM in a lesson did not end the program" >&2; exit 1; }
[ "$(stat -c %s USER.DAT 2>/dev/null)" = 124 ] || { echo "FAIL: USER.DAT not saved" >&2; exit 1; }
# The lesson was being typed: nothing of it is counted (keys total at offset 116).
keys=$(od -An -tu4 -j116 -N4 USER.DAT | tr -d ' ')
[ "$keys" = 0 ] || { echo "FAIL: an abandoned lesson was counted ($keys keys)" >&2; exit 1; }
