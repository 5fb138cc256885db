#!/usr/bin/env bash
# Builds the note-file fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it. Usage: scripts/fuzz-notes.sh [SECONDS] [BUILD_DIR]   (default 600 s, build/)
# New inputs go to BUILD_DIR/fuzz-notes/corpus; crashes to BUILD_DIR/fuzz-notes/. The seed corpus
# and the MIDI fixtures are read, never written.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
BUILD_DIR=${2:-build}
OUT="$BUILD_DIR/fuzz-notes"
mkdir -p "$OUT/corpus"
SOURCES=(game/notes/*.cpp)
SOURCES=("${SOURCES[@]/game\/content\/notes\/NotesCommand.cpp}")
BIN="$OUT/notes_fuzz"
# Rebuild only when a source changed.
if [ ! -x "$BIN" ] || [ -n "$(find game/notes tests/fuzz/notes_fuzz.cpp engine/core/Log.* -newer "$BIN" 2>/dev/null | head -1)" ]; then
  clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I. tests/fuzz/notes_fuzz.cpp ${SOURCES[@]} engine/core/Log.cpp -o "$BIN"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$BIN" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict=tests/fuzz/notes.dict -artifact_prefix="$OUT/" -print_final_stats=1 \
  "$OUT/corpus" tests/fuzz/corpus/notes tests/fixtures/midi
