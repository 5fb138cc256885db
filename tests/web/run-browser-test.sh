#!/usr/bin/env bash
# The browser test as ctest runs it: tests/web/run-browser-test.sh BUILD_DIR WEB_BUILD_DIR.
# Exits 77 (skipped) with the reason when the web build was not made because its toolchain is not
# installed here (scripts/web-build.sh says so too); otherwise the test's own status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 web=$2
for need in emcc chromium node npm; do
  if ! command -v "$need" >/dev/null; then
    echo "browser test: SKIPPED: $need is not installed here, so there is no web build to test"
    exit 77
  fi
done
if [ ! -f "$web/site/tiltrun.wasm" ] || [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "browser test: no web build in $web/site or no test packages: run scripts/web-build.sh $build first"
  exit 1
fi
exec node "$here/browser_test.js" --site "$web/site" --server "$build/tools/songserver/songserver" --out "$build"
