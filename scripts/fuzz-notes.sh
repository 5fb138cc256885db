#!/usr/bin/env bash
# The note-file fuzzer: scripts/fuzz-notes.sh [SECONDS] [BUILD_DIR] (see scripts/fuzz.sh).
exec "$(dirname "$0")/fuzz.sh" notes "$@"
