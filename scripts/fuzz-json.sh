#!/usr/bin/env bash
# The JSON readers' fuzzer: scripts/fuzz-json.sh [SECONDS] [BUILD_DIR] (see scripts/fuzz.sh).
exec "$(dirname "$0")/fuzz.sh" json "$@"
