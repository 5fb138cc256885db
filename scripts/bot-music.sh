#!/usr/bin/env bash
# The bot plays every MP3 of DIR headless from the notes found in its audio (no MIDI file), a few at
# a time, each in a data folder of its own, and prints one line a song and a total: runs finished,
# crashes, obstacles. A song the analysis refuses (silence, too short) is listed with its reason.
# It fails when a run that started did not finish or crashed.
#   scripts/bot-music.sh DIR [JOBS]      (the build folder is $BUILD_DIR, default build)
set -euo pipefail
DIR=${1:?usage: scripts/bot-music.sh DIR [JOBS]}
JOBS=${2:-4}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
GAME="$BUILD_DIR/tiltrun"
[ -x "$GAME" ] || { echo "bot-music: no game at $GAME (build it first)" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export GAME WORK
find "$DIR" -maxdepth 1 -iname '*.mp3' -print0 | sort -z | xargs -0 -P "$JOBS" -I{} sh -c '
  n=$(basename "$1"); n=${n%.*}
  "$GAME" play --mp3 "$1" --headless --autoplay --seed 1 --data-dir "$WORK/d-$n" \
    --catalog-url file:///nonexistent >"$WORK/$n.out" 2>&1
  echo $? >"$WORK/$n.code"; rm -rf "$WORK/d-$n"' _ {}
python3 - "$WORK" <<'PY'
import json, os, sys
work = sys.argv[1]
runs = finished = crashes = obstacles = refused = bad = 0
for name in sorted(f[:-5] for f in os.listdir(work) if f.endswith('.code')):
    code = int(open(os.path.join(work, name + '.code')).read() or 1)
    out = open(os.path.join(work, name + '.out'), errors='replace').read().splitlines()
    line = next((json.loads(l) for l in out if l.startswith('{"song"')), None)
    if line is None:
        refused += 1
        print(f'{name:32s} not played: {out[-1] if out else "exit " + str(code)}')
        continue
    runs += 1; finished += bool(line['finished']); crashes += line['crashes']; obstacles += line['obstacles']
    ok = line['finished'] and line['crashes'] == 0 and code == 0
    bad += not ok
    print(f"{name:32s} {'finished' if line['finished'] else 'NOT FINISHED'}  crashes {line['crashes']}  "
          f"obstacles {line['obstacles']}  score {line['score']}")
print(f'bot-music: {runs} runs, {finished} finished, {crashes} crashes, {obstacles} obstacles; {refused} not played')
sys.exit(1 if bad else 0)
PY
