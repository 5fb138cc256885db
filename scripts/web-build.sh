#!/usr/bin/env bash
# Builds the web build of the game into BUILD_DIR-web/site (the page: tiltrun.html's files, the
# wasm, its data file and their gzip copies) and gets the browser test's node packages.
#   scripts/web-build.sh [BUILD_DIR]        # default build; the page goes to build-web/site
# The web libraries come from scripts/web-deps.sh's cache outside the checkout. When the web
# toolchain cannot be had here (no emcc, no chromium, no npm) it says why and exits 0 without
# building, so the desktop build and tests still run; any other failure fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
WEB_DIR=${WEB_BUILD_DIR:-$BUILD_DIR-web}

missing=()
command -v emcc >/dev/null || missing+=("emcc (Debian's emscripten)")
command -v chromium >/dev/null || missing+=("chromium")
command -v node >/dev/null || missing+=("node")
command -v npm >/dev/null || missing+=("npm")
if [ ${#missing[@]} -gt 0 ]; then
  echo "web-build: SKIPPED: the web build and its browser test need ${missing[*]}, which are not installed here"
  exit 0
fi

start=$(date +%s)
PREFIX=$(./scripts/web-deps.sh | tail -1)
export NODE_PATH=/usr/share/nodejs
# emcc's own tools run under node; node 20's fetch breaks the output they run.
export NODE_OPTIONS=--no-experimental-fetch
emcmake cmake -S . -B "$WEB_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTILTRUN_WEB_PREFIX="$PREFIX" >/dev/null
ninja -C "$WEB_DIR" ${TILTRUN_JOBS:+-j"$TILTRUN_JOBS"} tiltrun
unset NODE_OPTIONS
# The browser test's packages (puppeteer-core, no browser of its own), as locked.
if [ ! -d tests/web/node_modules/puppeteer-core ] || [ tests/web/package-lock.json -nt tests/web/node_modules ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
echo "web-build: the page is in $WEB_DIR/site ($(($(date +%s) - start)) s)"
