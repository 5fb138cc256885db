#!/usr/bin/env bash
# Proves the layer check checks every row of the layer table: in a copy of the sources, one file of
# each row in turn gets an include its row does not allow, and the check must fail naming it. Also
# a file no row covers and a table that allows a cycle must fail it. Usage: check-layers-planted.sh [ROOT]
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check="$root/tests/support/check-layers.sh"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cd "$root"
git ls-files -z --cached --others --exclude-standard -- ARCHITECTURE.md engine sdk game app tools |
  grep -zE '(\.h|\.hpp|\.cpp|\.cc|\.c|ARCHITECTURE\.md)$' | xargs -0 cp --parents -t "$copy"
cd "$copy"
failed=0
expect_fail() {  # what, the text the check must print
  local out
  if out=$("$check" "$copy" 2>&1); then
    echo "planted: the check passed with $1"
    failed=1
  elif ! grep -qF -- "$2" <<<"$out"; then
    echo "planted: the check failed with $1 but did not say \"$2\":"
    echo "$out"
    failed=1
  fi
}
if ! out=$("$check" "$copy" 2>&1); then
  echo "planted: the copy fails before anything is planted:"
  echo "$out"
  exit 1
fi

# The rows, as the check reads them: the first cell's folders.
mapfile -t rows < <(sed -n '/^<!-- The layer check/,/^$/p' ARCHITECTURE.md | grep '^| `' | cut -d'|' -f2 |
  grep -o '`[^`]*`' | tr -d '`')
[ "${#rows[@]}" -gt 10 ] || { echo "planted: found only ${#rows[@]} rows in the table"; exit 1; }
for row in "${rows[@]}"; do
  # A file of this row itself, not of a longer row inside it.
  file=""
  while IFS= read -r f; do
    inner=0
    for other in "${rows[@]}"; do
      [ "$other" != "$row" ] && [[ "$other" == "$row"/* ]] && [[ "$f" == "$other"/* ]] && inner=1
    done
    [ $inner -eq 0 ] && { file=$f; break; }
  done < <(find "$row" -maxdepth 3 -name '*.cpp' | sort)
  [ -n "$file" ] || { echo "planted: no file of row $row to plant in"; failed=1; continue; }
  target="app/Options.h"
  [ "$row" = "app" ] && target="tests/support/EngineFixture.h"
  cp "$file" "$file.orig"
  printf '#include "%s"\n' "$target" >>"$file"
  expect_fail "$file including $target" "$file:"
  mv "$file.orig" "$file"
done

mkdir -p game/stray && printf '#include "game/base/Send.h"\n' >game/stray/Stray.cpp
expect_fail "a folder with no row" "game/stray/Stray.cpp: no row of the layer table covers this file"
rm -r game/stray

cp ARCHITECTURE.md ARCHITECTURE.md.orig
sed -i 's/^| `game\/base` \(.*\)| `engine` |$/| `game\/base` \1| `engine`, `game\/flow` |/' ARCHITECTURE.md
expect_fail "a table that lets base include flow" "the table allows a cycle"
mv ARCHITECTURE.md.orig ARCHITECTURE.md

[ $failed -eq 0 ] && echo "planted: the check failed on an include planted in each of the ${#rows[@]} rows, a file of no row and a table with a cycle"
exit $failed
