#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/test-web.sh DESKTOP_BUILD
# The browser tests (part of the suite): builds the browser program into DESKTOP_BUILD/web
# from that build's content, installs puppeteer-core from tests/web/package-lock.json
# (npm ci; it drives the system's Chromium and downloads no browser) and runs
# tests/web/browser-test.mjs, which leaves its screenshots in DESKTOP_BUILD/web-test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
"$root/scripts/build-web.sh" "$build" "$build/web"
cd "$root/tests/web"
if [[ ! -d node_modules/puppeteer-core ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
exec node browser-test.mjs --web "$build/web" --replay "$build/quillkey-replay" --source "$root" \
  --out "$build/web-test"
