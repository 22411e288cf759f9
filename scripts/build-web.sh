#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/build-web.sh [DESKTOP_BUILD [WEB_BUILD]]
# Builds the browser program into WEB_BUILD (build-web): index.html, quillkey.js,
# quillkey.wasm and quillkey.data, the content libraries taken from DESKTOP_BUILD (build),
# which must be built already. Any static file server can serve the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
desktop=$(cd "${1:-build}" && pwd)
web=${2:-build-web}
# Debian's node does not look in Debian's module folder, where emcc's optimiser finds acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DQUILLKEY_WERROR=ON \
  -DQUILLKEY_CONTENT_DIR="$desktop" >/dev/null
cmake --build "$web" -j"${QUILLKEY_JOBS:-6}"
