#!/usr/bin/env bash
# Plays every song of a catalog headless with the bot (human-limited hand) and prints a table:
# song, length, obstacles, crashes, finished, stars. Exits non-zero when any run crashed or did
# not finish. Usage: scripts/bot-catalog.sh [CATALOG_DIR]   (default: a fresh build in a temp dir)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CAT=${1:-}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
if [ -z "$CAT" ]; then
  CAT=$TMP/catalog
  "$ROOT/scripts/build-catalog.sh" "$CAT" >/dev/null
fi
ninja -C "$BUILD_DIR" tiltrun >/dev/null
printf '%-16s %8s %9s %7s %8s %5s\n' song length obstacles crashes finished stars
bad=0
for mp3 in "$CAT"/*.mp3; do
  name=$(basename "$mp3" .mp3)
  line=$("$BUILD_DIR/tiltrun" play --headless --autoplay --data-dir "$TMP/data-$name" \
    --mp3 "$mp3" --mid "$CAT/$name.bin" 2>/dev/null | tail -1)
  read -r length obstacles crashes finished stars < <(python3 -c '
import json, sys
r = json.loads(sys.argv[1])
print("%.1f" % r["length"], r["obstacles"], r["crashes"], str(r["finished"]).lower(), r["stars"])' "$line")
  printf '%-16s %8s %9s %7s %8s %5s\n' "$name" "$length" "$obstacles" "$crashes" "$finished" "$stars"
  if [ "$crashes" != 0 ] || [ "$finished" != true ]; then bad=1; fi
done
exit $bad
