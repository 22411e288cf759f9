#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./build.sh run   installs what is missing, builds everything and starts Quillkey
# ./build.sh test  installs what is missing, builds everything and runs the whole test suite
# ./build.sh web [serve]  also builds the browser program into build-web/ (and serves it on
#                  http://127.0.0.1:8000/)
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=${QUILLKEY_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
case "${1:-run}" in
  run)  cd "$build" && exec ./quillkey ;;
  test) cd "$build" && exec ctest --output-on-failure -j"$(nproc)" ;;
  web)
    scripts/build-web.sh "$build" build-web
    if [[ "${2:-}" == serve ]]; then
      echo "Quillkey in a browser: http://127.0.0.1:8000/"
      exec python3 scripts/serve-web.py build-web 8000
    fi ;;
  *)    echo "usage: $0 run|test|web [serve]" >&2; exit 2 ;;
esac
