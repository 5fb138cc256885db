#!/bin/sh
# Runs a test binary of a sanitizer build (CTest does this for every test of such a build):
#   sanitized-run.sh LIBASAN MESA_DRIVER TEST [ARGS...]
# SDL loads the GL driver at run time and unloads it at exit, so the leak checker would report
# the driver's allocations as an unknown module: preloading the driver keeps it mapped (and
# quiet), and libasan must come first in the preload list.
asan="$1"; dri="$2"; shift 2
here=$(dirname "$0")
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ -n "$dri" ] && [ -f "$dri" ]; then
  export LD_PRELOAD="$asan:$dri${LD_PRELOAD:+:$LD_PRELOAD}"
fi
exec "$@"
