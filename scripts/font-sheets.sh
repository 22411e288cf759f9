#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Contact sheets of the typing fonts: for every display class's font library (FONT.EGA, FONT.VGA,
# FONT.XGA) and every typing font in it (FONT010.GFT to FONT019.GFT), every character 32..126
# and the pairs a learner must tell apart, set side by side, drawn by `quillkey-pack
# preview-font` as the program draws them. EGA sheets are stretched to the 4:3 shape of their
# 640x350 screen so that they look as on the monitor. One PNG per font and class, and one
# montage per class, go to OUT (default /tmp/quillkey-font-sheets); nothing is written in the
# source tree.
#
#   scripts/font-sheets.sh [-b BUILD] [-o OUT]
set -eu
build=build
out=/tmp/quillkey-font-sheets
while getopts b:o: opt; do
  case $opt in
    b) build=$OPTARG ;;
    o) out=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD] [-o OUT]" >&2; exit 2 ;;
  esac
done
pack=$build/quillkey-pack
[ -x "$pack" ] || { echo "$0: $pack is not built" >&2; exit 1; }
mkdir -p "$out"
text=$(printf '%s\n' \
  ' !"#$%&'"'"'()*+,-./0123456789:;<=>?' \
  '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`' \
  'abcdefghijklmnopqrstuvwxyz{|}~' \
  '0O 1lI lI ,. ;: '"'"'` "'"''"' -_~ !| 5S 2Z 8B' \
  'O0O l1l IlI 1I1 il1 `'"'"'` ~-~ _-_ |!|' \
  'Ill1 O00O the quick brown fox, jumps!')
for class in EGA VGA XGA; do
  lib=$build/FONT.$class
  [ -f "$lib" ] || { echo "$0: $lib is missing" >&2; exit 1; }
  sheets=""
  for n in 0 1 2 3 4 5 6 7 8 9; do
    member=FONT01$n.GFT
    png=$out/$class-FONT01$n.png
    "$pack" preview-font "$lib" "$member" "$text" "$png"
    if [ "$class" = EGA ] && command -v convert >/dev/null; then
      # 640x350 pixels are about 1.37 times as tall as they are wide.
      convert "$png" -filter point -resize '100%x137%!' "$png"
    fi
    sheets="$sheets $png"
  done
  if command -v montage >/dev/null; then
    # shellcheck disable=SC2086
    montage -label '%t' $sheets -tile 2x -geometry +6+6 -background '#202020' -fill white \
      "$out/sheet-$class.png"
  fi
done
echo "$out"
