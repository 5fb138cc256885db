#!/usr/bin/env bash
# Gathers real MIDI files from Debian packages into DIR, for benchmarks (notes_bench DIR):
# the game music of openttd-openmsx, freedink-data and planetblupi-music-midi, the lessons and
# pieces of pianobooster, and the examples of mma. The packages are downloaded with apt-get
# download (nothing is installed) and unpacked into a temporary folder.
#   scripts/midi-corpus.sh DIR
set -euo pipefail
OUT=${1:?usage: scripts/midi-corpus.sh DIR}
PACKAGES=(openttd-openmsx freedink-data planetblupi-music-midi pianobooster mma)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT" "$WORK/debs" "$WORK/x"
(cd "$WORK/debs" && apt-get download "${PACKAGES[@]}" >/dev/null)
for deb in "$WORK"/debs/*.deb; do dpkg-deb -x "$deb" "$WORK/x"; done
# pianobooster keeps most of its music in a zip and some pieces gzipped.
find "$WORK/x" -name '*.zip' -exec sh -c 'mkdir -p "$1.d" && cd "$1.d" && unzip -q -o "$1"' _ {} \;
find "$WORK/x" -name '*.mid.gz' -exec gunzip -kf {} \;
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  cp "$f" "$OUT/$(printf %03d "$n")-$(basename "$f" | tr -c 'A-Za-z0-9._\n-' '_')"
done < <(find "$WORK/x" \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' \) -print0 | sort -z)
echo "$n MIDI files in $OUT"
