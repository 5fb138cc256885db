#!/usr/bin/env bash
# The committed run content (scene, templates, materials) is what tools/runcontent writes: runs the
# script into a scratch folder and names every file that differs from assets/Resources.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
TILTRUN_RUNCONTENT_OUT="$out" python3 tools/runcontent/make_run_content.py
status=0
while IFS= read -r f; do
  rel=${f#"$out"/}
  if ! cmp -s "$f" "assets/Resources/$rel"; then
    echo "run content: assets/Resources/$rel differs from what make_run_content.py writes; run it and commit"
    status=1
  fi
done < <(find "$out" -type f)
[ $status -eq 0 ] && echo "run content: ok"
exit $status
