#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says, and names the ones
# that are not. Usage: scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 clang-format -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ -n "$bad" ]; then
  echo "check-format: these files are not formatted (run scripts/check-format.sh --fix):"
  echo "$bad" | sed 's/^/  /'
  exit 1
fi
echo "check-format: ok (${#files[@]} files)"
