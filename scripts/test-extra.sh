#!/usr/bin/env bash
# Extra checks run by ./test.sh after the build: short runs of the note-file fuzzer and of the
# JSON readers' fuzzer, side by side, then the note library built for the web and read against the
# native build. Usage: scripts/test-extra.sh BUILD_DIR [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SECONDS_EACH=${2:-5}
echo "test-extra: note-file and JSON fuzzers, ${SECONDS_EACH} s each, in parallel"
scripts/fuzz-notes.sh "$SECONDS_EACH" "$BUILD_DIR" >"$BUILD_DIR/fuzz-notes.log" 2>&1 &
notes=$!
scripts/fuzz-json.sh "$SECONDS_EACH" "$BUILD_DIR" >"$BUILD_DIR/fuzz-json.log" 2>&1 &
json=$!
failed=0
for job in "notes:$notes" "json:$json"; do
  name=${job%%:*}
  if ! wait "${job#*:}"; then
    tail -40 "$BUILD_DIR/fuzz-$name.log"
    echo "test-extra: the $name fuzzer found a problem (see $BUILD_DIR/fuzz-$name/)"
    failed=1
  fi
  grep -E '^stat::number_of_executed_units' "$BUILD_DIR/fuzz-$name.log" | sed "s/^/$name: /" || true
done
echo "test-extra: note library for the web"
scripts/web-notes.sh "$BUILD_DIR" || failed=1
exit $failed
