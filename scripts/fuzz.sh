#!/usr/bin/env bash
# Runs one of the fuzzers (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) that
# the build makes with clang beside the rest (cmake/Fuzz.cmake): `notes` (note files) or `json`
# (every JSON the game reads from outside). ctest runs each for a few seconds beside the other
# tests (Fuzz.notes, Fuzz.json); this runs one for as long as asked.
# Usage: scripts/fuzz.sh notes|json [SECONDS] [BUILD_DIR]   (default 600 s, build/)
# New inputs go to BUILD_DIR/fuzz-NAME/corpus, crashes to BUILD_DIR/fuzz-NAME/; the seed corpus
# (and the MIDI fixtures) are read, never written.
set -euo pipefail
cd "$(dirname "$0")/.."
NAME=${1:?usage: scripts/fuzz.sh notes|json [SECONDS] [BUILD_DIR]}
SECONDS_TO_RUN=${2:-600}
BUILD_DIR=${3:-build}
case "$NAME" in
  notes) SEEDS=(tests/fuzz/corpus/notes tests/fixtures/midi) ;;
  json) SEEDS=(tests/fuzz/corpus/json) ;;
  *)
    echo "fuzz: no fuzzer named $NAME (notes, json)"
    exit 2
    ;;
esac
OUT="$BUILD_DIR/fuzz-$NAME"
BIN="$OUT/${NAME}_fuzz"
# The build brings it up to date, unless ctest runs it right after the build did.
if [ -z "${TILTRUN_FUZZ_BUILT:-}" ]; then
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    echo "fuzz: no build in $BUILD_DIR (cmake -S . -B $BUILD_DIR -G Ninja first)"
    exit 1
  fi
  ninja -C "$BUILD_DIR" "fuzz_$NAME" >/dev/null
fi
if [ ! -x "$BIN" ]; then
  echo "fuzz: $BIN is not built (the build makes the fuzzers only where clang++ is installed)"
  exit 1
fi
mkdir -p "$OUT/corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$BIN" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="tests/fuzz/$NAME.dict" -artifact_prefix="$OUT/" -print_final_stats=1 "$OUT/corpus" "${SEEDS[@]}"
