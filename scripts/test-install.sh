#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed program headless from another
# folder, validates the desktop entry and checks the Debian package's file list.
#   scripts/test-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The installed program, started from a folder that holds nothing of it.
mkdir "$tmp/home"
cd "$tmp/home"
printf 'wait 500\nsnap main.png\nkey Esc\n' > script.txt
status=0
"$prefix/bin/quillkey-replay" script.txt >out.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat out.txt >&2; fail "installed program exited with $status"; }
[ -s main.png ] || fail "no snapshot of the main screen"
[ "$(stat -c %s KEYRIX.DAT 2>/dev/null)" = 55 ] || fail "settings not written into the working folder"
[ "$(stat -c %s USER.DAT 2>/dev/null)" = 124 ] || fail "USER.DAT not written into the working folder"
[ ! -e VOLUME.DAT ] || fail "VOLUME.DAT was created although the installed one was found"

desktop-file-validate "$prefix/share/applications/quillkey.desktop" || fail "desktop entry"

# The package: every installed part is in it, under /usr.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >/dev/null
deb=$(ls "$tmp"/pkg/quillkey_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' > "$tmp/files.txt"
for f in ./usr/bin/quillkey ./usr/bin/quillkey-replay ./usr/share/quillkey/LESSON.GXL \
         ./usr/share/quillkey/FONT.VGA ./usr/share/quillkey/EGAVGA.GXL \
         ./usr/share/quillkey/VOLUME.DAT ./usr/share/applications/quillkey.desktop \
         ./usr/share/icons/hicolor/scalable/apps/quillkey.svg \
         ./usr/share/icons/hicolor/48x48/apps/quillkey.png \
         ./usr/share/doc/quillkey/copyright ./usr/share/doc/quillkey/ROM_FONT_LICENSE.txt; do
  grep -qxF "$f" "$tmp/files.txt" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libsdl2*) ;; *) fail "Depends lacks SDL: $depends" ;; esac
case "$depends" in *-dev*) fail "Depends names a -dev package: $depends" ;; esac
