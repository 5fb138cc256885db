#!/usr/bin/env bash
# Installs the Debian packages tiltrun needs to build, test and run. Idempotent: when every
# package is already present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libepoxy-dev libglm-dev libstb-dev fonts-dejavu-core fonts-wqy-microhei
  libmpg123-dev mpg123 libkissfft-dev sox libcurl4-openssl-dev libsqlite3-dev sqlite3 nlohmann-json3-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl-dev
  lame clang clang-format libclang-rt-14-dev
  libfluidsynth-dev fluid-soundfont-gm libebur128-dev
  libsmf-dev python3-mido midicsv abcmidi
  nginx-light
  emscripten chromium tcl nodejs python3-fonttools
  libpulse-dev pulseaudio pulseaudio-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
