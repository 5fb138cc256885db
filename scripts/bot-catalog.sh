#!/usr/bin/env bash
# Plays every song of the shipped song table headless with the bot (human-limited hand), from a
# built catalog, in one data folder, and prints a table: song, length, obstacles, first obstacle
# (song time after the tap), crashes, finished, stars, score, best. Then starts the game again on
# that data folder and checks that the database holds each song's stars and best score and that
# its song list shows them for the songs on screen. Exits non-zero when a run crashed, did not
# finish, scored nothing, put its first obstacle later than 3 s after the tap, or when what the
# restarted game holds or shows is not what the runs stored.
# Usage: scripts/bot-catalog.sh [CATALOG_DIR]   (default: a fresh build in a temp dir)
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
CAT=$(cd "$CAT" && pwd)
ninja -C "$BUILD_DIR" tiltrun >/dev/null
GAME=$BUILD_DIR/tiltrun
OPTS=(--headless --data-dir "$TMP/data" --catalog-url "file://$CAT")
printf '%-16s %8s %9s %6s %7s %8s %5s %6s %6s\n' song length obstacles first crashes finished stars score best
bad=0
: > "$TMP/runs.jsonl"
# The song table's rows (from line 3): index and name.
while IFS=$'\t' read -r index name _; do
  line=$("$GAME" play --song "$index" --autoplay "${OPTS[@]}" 2>/dev/null | tail -1)
  echo "$line" >> "$TMP/runs.jsonl"
  read -r length obstacles first crashes finished stars score best ok < <(python3 -c '
import json, sys
r = json.loads(sys.argv[1])
ok = r["crashes"] == 0 and r["finished"] and r["score"] > 0 and 0 <= r["firstObstacle"] <= 3.0 \
     and r["bestScore"] >= r["score"]
print("%.1f" % r["length"], r["obstacles"], "%.2f" % r["firstObstacle"], r["crashes"],
      str(r["finished"]).lower(), r["stars"], r["score"], r["bestScore"], int(ok))' "$line")
  printf '%-16s %8s %9s %6s %7s %8s %5s %6s %6s\n' "$name" "$length" "$obstacles" "$first" "$crashes" "$finished" \
    "$stars" "$score" "$best"
  [ "$ok" = 1 ] || bad=1
done < <(tail -n +3 "$ROOT/assets/Resources/refdata/song.txt")
# A new game on the same data folder: its song list (the session's first list line, the items on
# screen) shows the stars and best scores the runs stored, and the database holds them all.
"$GAME" --autoplay=session --runs 1 --seed 1 "${OPTS[@]}" 2>/dev/null > "$TMP/session.txt" || true
sqlite3 "$TMP/data/song_db1.db" 'select id, star, score from Song' > "$TMP/stored.txt" || true
if ! python3 - "$TMP/runs.jsonl" "$TMP/session.txt" "$TMP/stored.txt" "$ROOT/assets/Resources/refdata/song.txt" <<'EOF2'; then bad=1; fi
import json, sys
runs = {}
for line in open(sys.argv[1]):
    r = json.loads(line)
    runs[r["song"]] = r
ids = {}
for line in open(sys.argv[4]).read().splitlines()[2:]:
    if line.strip():
        index, name = line.split("\t")[:2]
        ids[name] = int(index)
stored = {}
for line in open(sys.argv[3]):
    i, star, score = line.strip().split("|")
    stored[int(i)] = (int(star), int(score))
wrong = [s for s, r in runs.items() if stored.get(ids.get(s)) != (r["stars"], r["bestScore"])]
if wrong:
    sys.exit("bot-catalog: the database holds other stars or best scores for " + ", ".join(wrong))
shown = None
for line in open(sys.argv[2]):
    j = json.loads(line)
    if "list" in j:
        # The list shows titles ("Sunlit Avenue") of the songs' names ("SunlitAvenue").
        shown = {i["song"].replace(" ", ""): i for i in j["list"]}
        break
if not shown:
    sys.exit("bot-catalog: the restarted game printed no song list")
wrong = [s for s in shown if s in runs and (shown[s]["bestScore"], shown[s]["stars"]) != (runs[s]["bestScore"], runs[s]["stars"])]
if wrong:
    sys.exit("bot-catalog: after a restart the list shows other stars or best scores for " + ", ".join(wrong))
print("after a restart the database holds every song's stars and best score, and the list shows them for the "
      "%d songs on screen" % len([s for s in shown if s in runs]))
EOF2
exit $bad
