#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/fetch-web-sources.sh DIR
# The C libraries the browser build compiles that the system has only as desktop binaries,
# from Debian's source packages, unpacked into DIR: giflib (MIT licence) into DIR/giflib, and
# SQLite (public domain) as its one-file form, DIR/sqlite/sqlite3.c with sqlite3.h, made from
# the package's full source tree (its `make sqlite3.c` needs tclsh). Fetched with apt's own
# client and signature checks from a private list of source indexes: the URIs and suites of the
# machine's own `deb` entries (whatever their format), as apt itself reads them, so the
# machine's apt set-up is left alone and no address is written here. Nothing fetched is
# committed. Quiet when DIR has both.
set -euo pipefail
dir=$1
[[ -f "$dir/giflib/dgif_lib.c" && -f "$dir/sqlite/sqlite3.c" ]] && exit 0
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
apt="$dir/apt"
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/download"
# One deb-src line for each repository, suite and component apt fetches binary packages from.
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Target-Of: deb' \
  'Identifier: Packages' | sort -u | while read -r uri suite component; do
  [[ -n "$uri" ]] && printf 'deb-src %s %s %s\n' "$uri" "$suite" "$component"
done >"$apt/sources.list"
if [[ ! -s "$apt/sources.list" ]]; then
  echo "fetch-web-sources: apt has no deb entries to take source indexes from" >&2
  exit 1
fi
opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt/lists" -o APT::Sandbox::User=root -qq)
apt-get "${opts[@]}" update
# Unpacks a source package's upstream tarball into DIR/NAME.tmp (top folder stripped).
unpack() {
  local package=$1 name=$2
  (cd "$apt/download" && apt-get "${opts[@]}" source --download-only "$package")
  local orig
  orig=$(ls "$apt"/download/"$package"_*.orig.tar.* | head -n1)
  rm -rf "$dir/$name.tmp" && mkdir "$dir/$name.tmp"
  tar -xf "$orig" -C "$dir/$name.tmp" --strip-components=1
}
if [[ ! -f "$dir/giflib/dgif_lib.c" ]]; then
  unpack giflib giflib
  rm -rf "$dir/giflib" && mv "$dir/giflib.tmp" "$dir/giflib"
fi
if [[ ! -f "$dir/sqlite/sqlite3.c" ]]; then
  unpack sqlite3 sqlite-src
  (cd "$dir/sqlite-src.tmp" && ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  rm -rf "$dir/sqlite" && mkdir "$dir/sqlite"
  cp "$dir/sqlite-src.tmp/sqlite3.c" "$dir/sqlite-src.tmp/sqlite3.h" "$dir/sqlite/"
  rm -rf "$dir/sqlite-src.tmp"
fi
rm -rf "$apt"
