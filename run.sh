#!/usr/bin/env bash
# Sets up, builds and plays. With no display it plays headless with the bot.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
ninja -C "$BUILD_DIR" tiltrun
DATA_DIR=${TILTRUN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tiltrun}
exec "$BUILD_DIR/tiltrun" --headless --data-dir "$DATA_DIR" --frames 600 "$@"
