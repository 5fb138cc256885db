#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: ./test.sh [ctest args...]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/check-format.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
ninja -C "$BUILD_DIR" ${TILTRUN_JOBS:+-j"$TILTRUN_JOBS"}
# The web build (its libraries cached in ~/.cache/tiltrun/web), which the browser test plays.
./scripts/web-build.sh "$BUILD_DIR"
[ -x scripts/test-extra.sh ] && ./scripts/test-extra.sh "$BUILD_DIR"
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@" || status=$?
scripts/skipped-tests.sh "$BUILD_DIR"
exit $status
