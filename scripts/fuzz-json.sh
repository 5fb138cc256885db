#!/usr/bin/env bash
# Builds the fuzzer of the game's JSON readers with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it. Usage: scripts/fuzz-json.sh [SECONDS] [BUILD_DIR]
# (default 600 s, build/). New inputs go to BUILD_DIR/fuzz-json/corpus; crashes to
# BUILD_DIR/fuzz-json/. The seed corpus is read, never written.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-600}
BUILD_DIR=${2:-build}
OUT="$BUILD_DIR/fuzz-json"
mkdir -p "$OUT/corpus" "$OUT/obj"
# The readers alone, with the little of the engine they stand on.
SOURCES=(engine/io/Json.cpp engine/io/Prefs.cpp engine/io/FileUtil.cpp engine/core/Log.cpp engine/core/Application.cpp
  sdk/cloud/CloudParse.cpp sdk/ads/AdSettings.cpp game/services/core/ServiceConfigurations.cpp
  game/services/ads/AdMediationConfiguration.cpp game/services/attribution/AttributionConfiguration.cpp
  tests/fuzz/json_fuzz.cpp)
BIN="$OUT/json_fuzz"
FLAGS=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined -I.)
# Each file compiled on its own, in parallel, and again only when it (or a header) changed.
objects=()
pids=()
for src in "${SOURCES[@]}"; do
  obj="$OUT/obj/$(echo "$src" | tr / _).o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ -n "$(find "$src" "${src%.cpp}.h" engine/io sdk/cloud/LocalCloud.h sdk/cloud/CloudSdk.h \
      sdk/ads/LocalAdMediation.h game/services -name '*.h' -newer "$obj" 2>/dev/null | head -1)" ] ||
      [ "$src" -nt "$obj" ]; then
    clang++ "${FLAGS[@]}" -c "$src" -o "$obj" &
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
if [ ! -x "$BIN" ] || [ -n "$(find "${objects[@]}" -newer "$BIN" | head -1)" ]; then
  clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$BIN"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$BIN" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict=tests/fuzz/json.dict -artifact_prefix="$OUT/" -print_final_stats=1 \
  "$OUT/corpus" tests/fuzz/corpus/json
