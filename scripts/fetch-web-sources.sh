#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/fetch-web-sources.sh DIR
# The C libraries the browser build compiles that the system has only as desktop binaries:
# giflib, from Debian's source package (MIT licence), unpacked into DIR/giflib. Fetched with
# apt's own client and signature checks from a private list of source indexes, so the
# machine's apt set-up is left alone; nothing fetched is committed. Quiet when DIR has it.
set -euo pipefail
dir=$1
[[ -f "$dir/giflib/dgif_lib.c" ]] && exit 0
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
apt="$dir/apt"
mkdir -p "$apt/lists/partial" "$apt/download"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian %s main\n' \
  "$suite" >"$apt/sources.list"
opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt/lists" -o APT::Sandbox::User=root -qq)
apt-get "${opts[@]}" update
(cd "$apt/download" && apt-get "${opts[@]}" source --download-only giflib)
orig=$(ls "$apt"/download/giflib_*.orig.tar.* | head -n1)
rm -rf "$dir/giflib.tmp" && mkdir "$dir/giflib.tmp"
tar -xf "$orig" -C "$dir/giflib.tmp" --strip-components=1
rm -rf "$dir/giflib" && mv "$dir/giflib.tmp" "$dir/giflib"
rm -rf "$apt"
