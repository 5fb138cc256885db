#!/usr/bin/env bash
# Compares the note reader of revision REV with the working tree's on the MIDI files of DIR: both
# are built as shared libraries and timed pass by pass in turn in one process (this machine swings
# between two speeds from run to run, so separate runs of notes_bench compare badly). Each library
# shows only its two passes, so each reader calls its own code.
#   scripts/notes-ab.sh REV DIR [PASSES]     e.g. scripts/notes-ab.sh main~3 /tmp/mid 60
set -euo pipefail
cd "$(dirname "$0")/.."
REV=${1:?usage: scripts/notes-ab.sh REV DIR [PASSES]}
DIR=${2:?usage: scripts/notes-ab.sh REV DIR [PASSES]}
PASSES=${3:-60}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/before"
git archive "$REV" game/notes engine/core/Log.h engine/core/Log.cpp | tar -x -C "$WORK/before"
build() {  # TREE OUT
  local sources=()
  for f in "$1"/game/notes/*.cpp; do
    [ "$(basename "$f")" = NotesCommand.cpp ] || sources+=("$f")
  done
  g++ -std=c++20 -O3 -DNDEBUG -fPIC -shared -fvisibility=hidden -I"$1" bench/notes_ab/pass.cpp "${sources[@]}" "$1/engine/core/Log.cpp" \
    -o "$2"
}
build "$WORK/before" "$WORK/before.so" &
build . "$WORK/after.so" &
g++ -std=c++20 -O2 bench/notes_ab/driver.cpp -o "$WORK/driver" -ldl &
wait
echo "before: $(git rev-parse --short "$REV"), after: the working tree"
"$WORK/driver" "$DIR" "$PASSES" "$WORK/before.so" "$WORK/after.so"
