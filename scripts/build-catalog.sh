#!/usr/bin/env bash
# Builds the default song catalog (the project's own compositions) into OUT_DIR:
# Name.mp3, Name.bin, song.txt (the song table) and catalog.json.
# Usage: scripts/build-catalog.sh OUT_DIR [BASE_URL]   (BASE_URL default http://127.0.0.1:8765/)
# The build folder is $BUILD_DIR (default: build); songforge is built there when needed. Nothing
# is done when OUT_DIR/catalog.json is newer than songforge and the table's links use BASE_URL.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUT_DIR [BASE_URL]" >&2
  exit 2
fi
OUT_DIR=$1
BASE_URL=${2:-http://127.0.0.1:8765/}
case "$BASE_URL" in */) ;; *) BASE_URL="$BASE_URL/" ;; esac

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
fi
ninja -C "$BUILD_DIR" songforge >/dev/null
SONGFORGE="$BUILD_DIR/tools/songforge/songforge"

links_match() {
  # Every row of the table (from line 3) links under BASE_URL.
  awk -F'\t' -v base="$BASE_URL" 'NR > 2 && NF > 0 && index($3, base) != 1 { bad = 1 } END { exit bad }' \
    "$OUT_DIR/song.txt"
}
# The game's remote configuration sits next to the songs; a document already there is kept.
mkdir -p "$OUT_DIR"
if [ ! -f "$OUT_DIR/remote_config.json" ]; then
  cp "$ROOT/assets/package/remote_config.json" "$OUT_DIR/remote_config.json"
fi

if [ -f "$OUT_DIR/catalog.json" ] && [ -f "$OUT_DIR/song.txt" ] && \
   [ "$OUT_DIR/catalog.json" -nt "$SONGFORGE" ] && links_match; then
  echo "build-catalog: $OUT_DIR is up to date"
  exit 0
fi

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
mapfile -t MIDI < <("$SONGFORGE" compose --out "$SCRATCH")
if [ ${#MIDI[@]} -eq 0 ]; then
  echo "build-catalog: songforge composed nothing" >&2
  exit 1
fi
"$SONGFORGE" build "${MIDI[@]}" --out "$OUT_DIR" --base-url "$BASE_URL"
