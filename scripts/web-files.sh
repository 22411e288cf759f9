#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/web-files.sh WEB_BUILD
# The browser program's files as the page loads them, made after each link: quillkey.js,
# quillkey.wasm and quillkey.data copied to names with the build's version (a digest of the
# three), index.html and the service worker (web/sw.js) naming that version, the web app
# manifest and its icons (from packaging/quillkey.svg). Old versions' copies are removed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=$(cd "$1" && pwd)
cd "$web"
version=$(cat quillkey.js quillkey.wasm quillkey.data | sha256sum | cut -c1-12)
rm -f quillkey-*.js quillkey-*.wasm quillkey-*.data
for f in js wasm data; do cp quillkey.$f "quillkey-$version.$f"; done
cp "$root/packaging/quillkey.svg" icon.svg
for size in 192 512; do
  [[ icon-$size.png -nt icon.svg ]] || rsvg-convert -w $size -h $size icon.svg -o icon-$size.png
done
cp "$root/web/manifest.webmanifest" manifest.webmanifest
files="'index.html', 'quillkey-$version.js', 'quillkey-$version.wasm', 'quillkey-$version.data',"
files+=" 'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'"
sed "s/@QUILLKEY_VERSION@/$version/g" "$root/web/index.html" >index.html
sed -e "s/@QUILLKEY_VERSION@/$version/g" -e "s/@QUILLKEY_FILES@/$files/" "$root/web/sw.js" >sw.js
