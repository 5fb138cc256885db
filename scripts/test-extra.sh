#!/usr/bin/env bash
# Extra checks run by ./test.sh after the build: the note library built for the web and read
# against the native build. (The fuzzers are built with the rest and run by ctest beside the tests.)
# Usage: scripts/test-extra.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
echo "test-extra: note library for the web"
scripts/web-notes.sh "$BUILD_DIR"
