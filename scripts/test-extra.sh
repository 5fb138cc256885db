#!/usr/bin/env bash
# Extra checks run by ./test.sh after the build: a short run of the note-file fuzzer, and the note
# library built for the web and read against the native build.
# Usage: scripts/test-extra.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
echo "test-extra: note-file fuzzer, 20 s"
if ! scripts/fuzz-notes.sh 20 "$BUILD_DIR" >"$BUILD_DIR/fuzz-notes.log" 2>&1; then
  tail -40 "$BUILD_DIR/fuzz-notes.log"
  echo "test-extra: the note-file fuzzer found a problem (see $BUILD_DIR/fuzz-notes/)"
  exit 1
fi
grep -E '^stat::number_of_executed_units' "$BUILD_DIR/fuzz-notes.log" || true
echo "test-extra: note library for the web"
scripts/web-notes.sh "$BUILD_DIR"
