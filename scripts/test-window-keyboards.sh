#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The learner's keyboard in a real window on a bare X server, keys pressed by their X key codes:
#   - Dvorak chosen on the US keyboard: the physical S key (key code 39) types o, and the
#     lesson "oo" is counted without an error;
#   - with the server's layout set to gb ("Same as this computer"): Shift and the apostrophe
#     key type @, Shift+3 the pound sign;
#   - with de: the top row's Z key types z, the key right of O-umlaut types a-umlaut, the dead
#     circumflex and Space type ^.
#   The journal's figures of each character say what was typed: every character of the lesson
#   expected and none wrong. The gb and de cases run on Xvnc (with no port), since Xvfb keeps its own
#   keymap; where no server takes setxkbmap they are left out, and CI counts that a failure.
#   scripts/test-window-keyboards.sh BUILD_DIR   (SHOTS=DIR keeps screenshots of each step)
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/window-lib.sh"
windowTest
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
press() { for k in "$@"; do xdotool key --delay 60 "$k"; sleep 0.15; done; }

startXvfb 1280x1024x24

# One lesson of the given text (code page 437 bytes as \x escapes), as the course is packed.
lessonLibrary() {
  local dir=$1 text=$2
  mkdir -p "$dir/src"
  # The member itself: title (25 bytes), description (80), picture (12), the body.
  python3 - "$dir/src/LES001.TXT" "$text" <<'PY'
import sys
body = sys.argv[2].encode().decode("unicode_escape").encode("latin-1")
head = b"Keys".ljust(25, b"\0") + b"The keys of this keyboard".ljust(80, b"\0") + bytes(12)
open(sys.argv[1], "wb").write(head + body)
PY
  printf '[lesson]\nKeys\n' > "$dir/src/info.ini"
  "$build/quillkey-pack" ini "$dir/src/info.ini" "$dir/src/INFO.INI" >/dev/null
  "$build/quillkey-pack" library "$dir/LESSON.GXL" "$dir/src/INFO.INI" "$dir/src/LES001.TXT" \
    >/dev/null
  # Each keyboard takes its own course (docs/courses.md): the same lesson under those names,
  # found in the learner's folder before the build's.
  for course in LESSONGB CDVORAEN CDEDE; do cp "$dir/LESSON.GXL" "$dir/$course.GXL"; done
}

# runLesson NAME TEXT INI NO KEYS...: the lesson typed by X key codes in a fresh learner's
# folder, NO the key code that types n (the try-again question's answer) on that keyboard;
# then every character's figures must show it expected and typed right.
runLesson() {
  local name=$1 text=$2 ini=$3 no=$4
  shift 4
  local dir="$tmp/$name"
  mkdir -p "$dir"
  lessonLibrary "$dir" "$text"
  writeLessonSettings "$dir/KEYRIX.DAT"
  [[ -n "$ini" ]] && printf '%s\n' "$ini" > "$dir/QUILLKEY.INI"
  # A UTF-8 locale: the window system composes dead keys by its table.
  (cd "$dir" && LC_ALL=C.UTF-8 exec "$build/quillkey" >out.txt 2>err.txt) &
  app=$!
  waitForWindow || { fail "$name: no window"; return; }
  sleep 1
  xdotool windowfocus "$win"
  # The volume dialog, Lesson, the first lesson.
  press Return Down Return Return
  sleep 1
  press "$@"
  [[ -n "${SHOTS:-}" ]] && import -window root "$SHOTS/$name-typed.png"
  # Enter at the line's end, the results page, then no second try, and out.
  press Return
  sleep 1
  [[ -n "${SHOTS:-}" ]] && import -window root "$SHOTS/$name-results.png"
  press Return "$no" Escape Escape
  sleep 0.5
  [[ -n "${SHOTS:-}" ]] && import -window root "$SHOTS/$name-end.png"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$app" 2>/dev/null && { fail "$name: the program did not leave"; kill "$app"; }
  wait "$app" || true
  app=""
  (cd "$dir" && mkdir -p csv && "$build/quillkey-journal" export --csv csv >/dev/null) ||
    { fail "$name: no journal"; return; }
  python3 - "$dir/csv/keys.csv" "$text" "$name" <<'PY' || failed=1
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
want = sys.argv[2].encode().decode("unicode_escape").encode("latin-1")
bad = []
for code in sorted(set(want)):
    row = next((r for r in rows if int(r["code"]) == code), None)
    if row is None or int(row["expected"]) != want.count(bytes([code])) or int(row["errors"]) != 0:
        bad.append((code, row and (row["expected"], row["errors"])))
if bad:
    print(f"FAIL: {sys.argv[3]}: not typed right (code, expected/errors): {bad}",
          file=sys.stderr)
    sys.exit(1)
print(f"{sys.argv[3]}: every character typed right")
PY
}

# Dvorak on the US keyboard: the key codes of the physical S key, twice.
runLesson dvorak 'oo' 'keyboard = dvorak' 46 39 39  # Dvorak's n is the physical L

# The system's own layouts. This Xvfb keeps its own keymap whatever setxkbmap says, so they
# run on a server that takes it.
stopAll
startKeymapServer 1280x1024x24 || startXvfb 1280x1024x24
setxkbmap gb 2>/dev/null || true
if xkbcomp -w0 "$DISPLAY" - 2>/dev/null | grep -A3 'key <AE03>' | grep -q sterling; then
  # @ is Shift with the apostrophe key (48), the pound sign Shift+3 (12).
  runLesson gb '@\x9c@' '' 57 shift+48 shift+12 shift+48
  setxkbmap de
  # z: the top row's key (29); a umlaut: key 48; ^: the dead key left of 1 (49) and Space.
  runLesson de 'z\x84^z' '' 57 29 48 49 space 29
elif [[ -n "${CI:-}" ]]; then
  fail "no X server here lets setxkbmap change its keymap: the gb and de cases cannot run"
else
  echo "this X server keeps its own keymap (setxkbmap gb changes nothing):" \
    "the gb and de cases are left out"
fi
exit $failed
