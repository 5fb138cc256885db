#!/usr/bin/env bash
# Sets up, builds and plays: in a window at the song list when there is a display, else a headless
# session of three runs that the session bot plays from the song list. TILTRUN_SONG=N or --song N
# plays that song straight away instead.
# ./run.sh --web builds the web build instead and serves it with the catalog (--host: for a phone
# on the same network), printing the address to open.
# The songs come from the default catalog, built once into a cache folder and served by songserver
# on 127.0.0.1:8765 (where the shipped song table points; TILTRUN_PORT for another port) while the
# game runs. When another program holds the port, the catalog is served on a free port instead and
# the game is pointed there with --catalog-url.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}

# ./run.sh --web [--host]: the web build, served with the catalog on one origin until Ctrl-C.
WEB=0 WEB_HOST=127.0.0.1
rest=()
for a in "$@"; do
  case "$a" in
    --web) WEB=1 ;;
    --host) WEB_HOST=0.0.0.0 ;;
    *) rest+=("$a") ;;
  esac
done
if [ "$WEB" = 0 ] && [ "$WEB_HOST" != 127.0.0.1 ]; then
  echo "run: --host serves the web build to other machines; it goes with --web" >&2
  exit 2
fi
set -- ${rest[@]+"${rest[@]}"}

if [ -z "${TILTRUN_SKIP_BUILD:-}" ]; then
  ./scripts/setup.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
  ninja -C "$BUILD_DIR" ${TILTRUN_JOBS:+-j"$TILTRUN_JOBS"} tiltrun songserver
fi

CATALOG_DIR=${TILTRUN_CATALOG_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tiltrun/catalog}
if [ ! -f "$CATALOG_DIR/catalog.json" ]; then
  echo "run: building the default song catalog into $CATALOG_DIR"
  BUILD_DIR="$BUILD_DIR" ./scripts/build-catalog.sh "$CATALOG_DIR"
fi
# The game fetches its remote configuration from beside the songs: a catalog built before the
# document was part of it gets the shipped one, or every start logs a failed fetch.
[ -f "$CATALOG_DIR/remote_config.json" ] || cp assets/package/remote_config.json "$CATALOG_DIR/remote_config.json"

PORT=${TILTRUN_PORT:-8765}

if [ "$WEB" = 1 ]; then
  WEB_DIR=${WEB_BUILD_DIR:-$BUILD_DIR-web}
  if [ -z "${TILTRUN_SKIP_BUILD:-}" ]; then
    out=$(./scripts/web-build.sh "$BUILD_DIR") || { echo "$out"; exit 1; }
    echo "$out" | tail -1
    case "$out" in *SKIPPED*) exit 1 ;; esac
  fi
  [ -f "$WEB_DIR/site/tiltrun.wasm" ] || { echo "run: no web build in $WEB_DIR/site (scripts/web-build.sh)" >&2; exit 1; }
  args=(--root "$CATALOG_DIR" --site "$WEB_DIR/site" --host "$WEB_HOST" --port "$PORT")
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
    echo "run: port $PORT is taken; serving on a free port instead"
    args=(--root "$CATALOG_DIR" --site "$WEB_DIR/site" --host "$WEB_HOST" --port 0)
  fi
  "$BUILD_DIR/tools/songserver/songserver" "${args[@]}" | while IFS= read -r line; do
    case "$line" in
      "songserver: serving "*)
        port=${line##*:}
        port=${port%/}
        echo "run: the game is at http://127.0.0.1:$port/ (Ctrl-C stops it)"
        if [ "$WEB_HOST" != 127.0.0.1 ]; then
          for ip in $(hostname -I 2>/dev/null); do
            case "$ip" in *:*) ;; *) echo "run: from a phone on this network: http://$ip:$port/" ;; esac
          done
        fi
        ;;
      *) echo "$line" ;;
    esac
  done
  exit 0
fi

# The body of GET PATH from 127.0.0.1:PORT (bash only: no curl needed), or nothing.
http_get() {
  local port=$1 path=$2 reply
  reply=$( (exec 3<>"/dev/tcp/127.0.0.1/$port" && printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$path" >&3 &&
    timeout 5 cat <&3) 2>/dev/null) || return 0
  case "$reply" in "HTTP/1."?" 200"*) printf '%s' "${reply#*$'\r\n\r\n'}" ;; esac
}
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

SERVER_PID=
SERVER_LOG=$(mktemp)
trap '[ -n "$SERVER_PID" ] && { kill "$SERVER_PID" 2>/dev/null; wait "$SERVER_PID" 2>/dev/null; }; rm -f "$SERVER_LOG"' EXIT

# Starts songserver on port $1 (0: a free one) and sets PORT to the port it listens on.
serve() {
  "$BUILD_DIR/tools/songserver/songserver" --root "$CATALOG_DIR" --port "$1" >"$SERVER_LOG" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 200); do
    local url
    url=$(sed -n 's|^songserver: serving .* on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$SERVER_LOG")
    if [ -n "$url" ]; then
      PORT=$url
      return 0
    fi
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      echo "run: the song server did not start:" >&2
      cat "$SERVER_LOG" >&2
      exit 1
    fi
    sleep 0.05
  done
  echo "run: the song server did not say where it listens" >&2
  exit 1
}

if ! port_taken "$PORT"; then
  serve "$PORT"
elif [ "$(http_get "$PORT" /catalog.json)" = "$(cat "$CATALOG_DIR/catalog.json")" ]; then
  echo "run: a song server already serves $CATALOG_DIR on 127.0.0.1:$PORT; using it"
else
  echo "run: 127.0.0.1:$PORT is held by another program, not a song server of this catalog;" \
    "serving the catalog on a free port instead"
  serve 0
fi
echo "run: songs from http://127.0.0.1:$PORT/"

# A song to play straight away: TILTRUN_SONG, or the last --song N given on the command line.
# Without one the game opens at the song list.
SONG=${TILTRUN_SONG:-1}
SONG_GIVEN=0
[ -n "${TILTRUN_SONG:-}" ] && SONG_GIVEN=1
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --song) [ $((i + 1)) -lt ${#args[@]} ] && SONG=${args[i + 1]} && SONG_GIVEN=1 ;;
    --song=*) SONG=${args[i]#--song=} && SONG_GIVEN=1 ;;
  esac
done
NAME=$(awk -F'\t' -v n="$SONG" '$1 == n { print $2; exit }' assets/Resources/refdata/song.txt)
SHOWN="song $SONG${NAME:+ ($NAME)}"
[ -n "$NAME" ] || SHOWN="song $SONG, which the song table does not have"

DATA_DIR=${TILTRUN_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tiltrun}
URL="http://127.0.0.1:$PORT"
# Not exec'd: the server is stopped when the game ends.
if [ "$SONG_GIVEN" = 1 ]; then
  # Straight into a run of one song.
  GAME=("$BUILD_DIR/tiltrun" play --data-dir "$DATA_DIR" --catalog-url "$URL" --song "$SONG")
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # A window: tap (click) to start, drag left and right to tilt the car past the obstacles.
    echo "run: playing $SHOWN in a window"
    "${GAME[@]}" "$@"
  else
    echo "run: no display; the bot plays $SHOWN headless"
    "${GAME[@]}" --headless --autoplay "$@"
  fi
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # A window at the song list: tap a song, tap to start, drag left and right to tilt the car.
  echo "run: the song list in a window"
  "$BUILD_DIR/tiltrun" --data-dir "$DATA_DIR" --catalog-url "$URL" "$@"
else
  # No display: the session bot plays the game from its song list through the screens, three runs
  # (TILTRUN_RUNS for more), one JSON line a run and a summary.
  echo "run: no display; the session bot plays a session of ${TILTRUN_RUNS:-3} runs headless from the song list"
  "$BUILD_DIR/tiltrun" --autoplay=session --runs "${TILTRUN_RUNS:-3}" --headless --data-dir "$DATA_DIR" \
    --catalog-url "http://127.0.0.1:$PORT" "$@"
fi
