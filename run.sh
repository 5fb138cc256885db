#!/usr/bin/env bash
# Sets up, builds and plays. With no display the session bot plays three runs headless.
# The songs come from the default catalog, built once into a cache folder and served on
# 127.0.0.1:8765 (where the shipped song table points) while the game runs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
ninja -C "$BUILD_DIR" ${TILTRUN_JOBS:+-j"$TILTRUN_JOBS"} tiltrun songserver

CATALOG_DIR=${TILTRUN_CATALOG_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tiltrun/catalog}
if [ ! -f "$CATALOG_DIR/catalog.json" ]; then
  echo "run: building the default song catalog into $CATALOG_DIR"
  BUILD_DIR="$BUILD_DIR" ./scripts/build-catalog.sh "$CATALOG_DIR"
fi

SERVER_LOG=$(mktemp)
"$BUILD_DIR/tools/songserver/songserver" --root "$CATALOG_DIR" --port 8765 >"$SERVER_LOG" 2>&1 &
SERVER_PID=$!
trap 'kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; rm -f "$SERVER_LOG"' EXIT
# Wait until it listens (or says why it cannot: another server on the port, for instance).
for _ in $(seq 100); do
  if (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then break; fi
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "run: the song server did not start:" >&2
    cat "$SERVER_LOG" >&2
    break
  fi
  sleep 0.05
done

DATA_DIR=${TILTRUN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tiltrun}
SONG=${TILTRUN_SONG:-1}
# Not exec'd: the server is stopped when the game ends.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # A window: tap (click) to start, drag left and right to tilt the car past the obstacles.
  "$BUILD_DIR/tiltrun" play --data-dir "$DATA_DIR" --song "$SONG" "$@"
else
  # No display: the session bot plays the game from its song list through the screens, three runs
  # (TILTRUN_RUNS for more), one JSON line a run and a summary.
  echo "run: no display; the session bot plays ${TILTRUN_RUNS:-3} runs headless from the song list"
  "$BUILD_DIR/tiltrun" --autoplay=session --runs "${TILTRUN_RUNS:-3}" --headless --data-dir "$DATA_DIR" "$@"
fi
