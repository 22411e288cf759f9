#!/usr/bin/env bash
# ./build.sh run   installs what is missing, builds everything and starts Quillkey
# ./build.sh test  installs what is missing, builds everything and runs the whole test suite
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=${QUILLKEY_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
case "${1:-run}" in
  run)  cd "$build" && exec ./quillkey ;;
  test) cd "$build" && exec ctest --output-on-failure -j"$(nproc)" ;;
  *)    echo "usage: $0 run|test" >&2; exit 2 ;;
esac
