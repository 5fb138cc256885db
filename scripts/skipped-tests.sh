#!/usr/bin/env bash
# ctest names a skipped test without saying why: prints each skipped test of the last run with
# the reason its test gave. Usage: scripts/skipped-tests.sh BUILD_DIR
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /: Skipped$/ { want = 1; reason = ""; next }
  want && /^\[  SKIPPED \] / {
    name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
    print "skipped: " name " (" (reason == "" ? "no reason given" : reason) ")"
    want = 0; next
  }
  want { reason = reason == "" ? $0 : reason "; " $0 }
' "$log"
