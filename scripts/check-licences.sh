#!/usr/bin/env bash
# Fails when a binary of the game links a library whose licence is not in the table below: a phone
# build links closed advert and analytics SDKs beside the game, so nothing GPL may be linked in.
# Reads each binary's own NEEDED entries (what the game chose to link; the platform's libraries
# that those pull in are the platform's). Usage: scripts/check-licences.sh BINARY...
set -uo pipefail

# soname (without its version) -> licence. Add a library here only after reading its licence
# (THIRD_PARTY.md lists the same).
declare -A LICENCE=(
  [libSDL2-2.0.so]=zlib
  [libepoxy.so]=MIT
  [libmpg123.so]=LGPL-2.1
  [libpulse.so]=LGPL-2.1
  [libcurl.so]=curl
  [libsqlite3.so]=public-domain
  [libstb.so]="public-domain or MIT"
  [libkissfft-float.so]=BSD-3-Clause
  [libstdc++.so]="GPL-3 with the GCC runtime library exception"
  [libgcc_s.so]="GPL-3 with the GCC runtime library exception"
  [libm.so]=LGPL-2.1
  [libc.so]=LGPL-2.1
  [ld-linux-x86-64.so]=LGPL-2.1
  # The sanitizers' runtimes, linked only by the sanitizer builds of the README, never shipped.
  [libasan.so]=NCSA
  [libubsan.so]=NCSA
  [libtsan.so]=NCSA
)

[ $# -gt 0 ] || { echo "usage: $0 BINARY..."; exit 2; }
status=0
for bin in "$@"; do
  if ! needed=$(readelf -d "$bin" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); then
    echo "licences: cannot read $bin"; status=1; continue
  fi
  [ -n "$needed" ] || { echo "licences: $bin names no libraries (not a dynamic binary?)"; status=1; continue; }
  for so in $needed; do
    key=${so%%.so*}.so
    if [ -z "${LICENCE[$key]:-}" ]; then
      echo "licences: $bin links $so, which is not in the table of licences the game may link"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "licences: ok ($*)"
exit $status
