#!/usr/bin/env bash
# Builds the libraries of the web build (SDL2, libmpg123 and the SQLite amalgamation) from
# Debian's own sources with emcc, into a cache folder outside the checkout, so that every clone
# and every CI run on this machine reuses them. Prints the prefix it filled.
#   scripts/web-deps.sh            # ~/.cache/tiltrun/web (TILTRUN_WEB_CACHE for another folder)
# A library is rebuilt only when its source version or the flags below change. Needs deb-src
# lines for the Debian release (added when missing) and the packages of scripts/setup.sh.
set -euo pipefail

CACHE=${TILTRUN_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tiltrun/web}
PREFIX=$CACHE/prefix
SRC=$CACHE/src
JOBS=${TILTRUN_JOBS:-$(nproc)}
# Changing how a library is built: bump its recipe number so cached builds are redone.
RECIPE_SDL=1 RECIPE_MPG123=1 RECIPE_SQLITE=1
mkdir -p "$PREFIX" "$SRC"
# One builder at a time (two clones' test runs may start together); the others wait, then find
# the libraries built.
exec 9>"$CACHE/.lock"
flock 9
export NODE_PATH=/usr/share/nodejs
# emcc's own tools run under node; node 20's fetch breaks the output they run.
export NODE_OPTIONS=--no-experimental-fetch

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

have_sources() { apt-get source --print-uris mpg123 >/dev/null 2>&1; }
if ! have_sources; then
  echo "web-deps: adding Debian's source lines for apt-get source"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  $SUDO tee /etc/apt/sources.list.d/tiltrun-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $SUDO apt-get update -qq
fi

# Unpacks the Debian source package $1 under $SRC and prints its folder. apt-get source stops on
# a missing signature file, so the pieces are fetched alone and unpacked without the check.
unpack() {
  local pkg=$1 version dir
  version=$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V | tail -1)
  dir=$SRC/$pkg-$version
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$SRC/dl-$pkg"
    mkdir -p "$SRC/dl-$pkg"
    (cd "$SRC/dl-$pkg" && apt-get source --download-only -qq "$pkg=$version" >/dev/null 2>&1 || true)
    local dsc
    dsc=$(ls "$SRC/dl-$pkg"/*.dsc 2>/dev/null | head -1)
    [ -n "$dsc" ] || { echo "web-deps: could not fetch the source of $pkg" >&2; exit 1; }
    (cd "$SRC/dl-$pkg" && dpkg-source --no-check -x "$(basename "$dsc")" "$dir" >/dev/null)
    rm -rf "$SRC/dl-$pkg"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

stamp_ok() { [ -f "$PREFIX/.$1" ] && [ "$(cat "$PREFIX/.$1")" = "$2" ]; }

# ---- libmpg123 ---------------------------------------------------------------------------------
dir=$(unpack mpg123)
key="$(basename "$dir") $RECIPE_MPG123"
if ! stamp_ok mpg123 "$key"; then
  echo "web-deps: building libmpg123 from $(basename "$dir")"
  rm -rf "$CACHE/build-mpg123" && cp -a "$dir" "$CACHE/build-mpg123"
  (cd "$CACHE/build-mpg123" &&
    emconfigure ./configure --host=wasm32 --prefix="$PREFIX" --with-cpu=generic_fpu --disable-shared \
      --enable-static --disable-modules --with-audio=dummy --with-default-audio=dummy --disable-network \
      --disable-largefile --disable-lfs-alias --disable-components --enable-libmpg123 CFLAGS=-O2 >build.log 2>&1 &&
    emmake make -j"$JOBS" >>build.log 2>&1 && emmake make install >>build.log 2>&1) ||
    { tail -30 "$CACHE/build-mpg123/build.log" >&2; exit 1; }
  rm -rf "$CACHE/build-mpg123"
  echo "$key" >"$PREFIX/.mpg123"
fi

# ---- SQLite ------------------------------------------------------------------------------------
dir=$(unpack sqlite3)
key="$(basename "$dir") $RECIPE_SQLITE"
if ! stamp_ok sqlite "$key"; then
  echo "web-deps: building the SQLite amalgamation from $(basename "$dir")"
  rm -rf "$CACHE/build-sqlite" && cp -a "$dir" "$CACHE/build-sqlite"
  (cd "$CACHE/build-sqlite" && ./configure --disable-tcl >build.log 2>&1 && make sqlite3.c >>build.log 2>&1 &&
    emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -c sqlite3.c -o sqlite3.o &&
    emar rcs libsqlite3.a sqlite3.o && mkdir -p "$PREFIX/lib" "$PREFIX/include" &&
    cp libsqlite3.a "$PREFIX/lib/" && cp sqlite3.h sqlite3ext.h "$PREFIX/include/") ||
    { tail -30 "$CACHE/build-sqlite/build.log" >&2; exit 1; }
  rm -rf "$CACHE/build-sqlite"
  echo "$key" >"$PREFIX/.sqlite"
fi

# ---- SDL2 --------------------------------------------------------------------------------------
dir=$(unpack libsdl2)
key="$(basename "$dir") $RECIPE_SDL"
if ! stamp_ok sdl2 "$key"; then
  echo "web-deps: building SDL2 from $(basename "$dir") (most of it is cmake's checks)"
  rm -rf "$CACHE/build-sdl2"
  (emcmake cmake -S "$dir" -B "$CACHE/build-sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF >"$CACHE/sdl2-build.log" 2>&1 &&
    ninja -C "$CACHE/build-sdl2" -j"$JOBS" >>"$CACHE/sdl2-build.log" 2>&1 &&
    ninja -C "$CACHE/build-sdl2" install >>"$CACHE/sdl2-build.log" 2>&1) ||
    { tail -30 "$CACHE/sdl2-build.log" >&2; exit 1; }
  rm -rf "$CACHE/build-sdl2"
  echo "$key" >"$PREFIX/.sdl2"
fi

# ---- header-only libraries ----------------------------------------------------------------------
# The same Debian packages the desktop build uses (glm, nlohmann-json, stb); the web build cannot
# search /usr/include itself, which holds the host's C library.
# Copied only when their packages changed, and swapped in whole: a build may be reading them.
key=$(dpkg-query -W -f='${Package}=${Version} ' libglm-dev nlohmann-json3-dev libstb-dev)
if ! stamp_ok headers "$key"; then
  for lib in glm nlohmann stb; do
    rm -rf "$PREFIX/include/.$lib.new" && mkdir -p "$PREFIX/include/.$lib.new"
    if [ "$lib" = stb ]; then
      cp -a /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h /usr/include/stb/stb_truetype.h \
        "$PREFIX/include/.$lib.new/"
    else
      cp -a "/usr/include/$lib/." "$PREFIX/include/.$lib.new/"
    fi
    rm -rf "$PREFIX/include/.$lib.old"
    [ -e "$PREFIX/include/$lib" ] && mv "$PREFIX/include/$lib" "$PREFIX/include/.$lib.old"
    mv "$PREFIX/include/.$lib.new" "$PREFIX/include/$lib"
    rm -rf "$PREFIX/include/.$lib.old"
  done
  echo "$key" >"$PREFIX/.headers"
fi

echo "$PREFIX"
