#!/usr/bin/env bash
# Builds the note library for the web (emscripten: wasm32, 32-bit pointers, libc++) with warnings
# as errors, and checks that `notes FILE --json` and `--all-notes --json` print there, under node,
# exactly what the native `tiltrun notes` prints, for the MIDI fixtures and the fuzzer's seeds
# (damaged files among them: their warnings and errors must match too).
# Usage: scripts/web-notes.sh [BUILD_DIR]   (needs em++ and node; Debian emscripten)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
  echo "web-notes: skipped: em++ or node is not installed (Debian emscripten, nodejs)"
  exit 0
fi
OUT="$BUILD_DIR/web-notes"
mkdir -p "$OUT/obj"
cat >"$OUT/main.cpp" <<'EOF'
#include "game/notes/NotesCommand.h"
int main(int argc, char** argv) { return RunNotesCommand(argc, argv); }
EOF
objects=()
for src in game/notes/*.cpp engine/core/Log.cpp "$OUT/main.cpp"; do
  obj="$OUT/obj/$(basename "$src" .cpp).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find game/notes -name '*.h' -newer "$obj" | head -1)" ]; then
    em++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -I. -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
# Linked without the JS optimiser, which Debian's emscripten cannot run; the wasm code is optimised.
em++ -O0 "${objects[@]}" -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0 -o "$OUT/notes.js"
failed=0
files=0
for f in tests/fixtures/midi/*.mid tests/fuzz/corpus/notes/*; do
  for mode in "--json" "--all-notes --json"; do
    files=$((files + 1))
    # shellcheck disable=SC2086
    native=$("$BUILD_DIR/tiltrun" notes "$f" $mode 2>&1; echo "exit $?")
    # shellcheck disable=SC2086
    web=$(node "$OUT/notes.js" "$f" $mode 2>&1; echo "exit $?")
    if [ "$native" != "$web" ]; then
      echo "web-notes: $f $mode differs between the native and the web build:"
      diff <(echo "$native") <(echo "$web") | head -10
      failed=1
    fi
  done
done
[ "$failed" = 0 ] || exit 1
echo "web-notes: the wasm32 build prints the same as the native one for $files reads"
