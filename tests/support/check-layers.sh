#!/usr/bin/env bash
# The layer check: every include of engine/, sdk/, game/, app/ and tools/ must be one that its
# folder's row of the layer table in ARCHITECTURE.md allows. Prints each offending include, each
# file no row covers, and any cycle the table itself would allow. Usage: check-layers.sh [ROOT]
set -uo pipefail
cd "${1:-$(dirname "$0")/../..}"
exec python3 - <<'PY'
import os, re, sys

MARK = "<!-- The layer check (tests/support/check-layers.sh) reads the table below. -->"
TOPS = ("engine", "sdk", "game", "app", "tools")
problems = []

# The table: rows after the marker, up to the first line that is not a table row.
text = open("ARCHITECTURE.md", encoding="utf-8").read().splitlines()
if MARK not in text:
    sys.exit("layers: ARCHITECTURE.md has no layer table (the line '%s')" % MARK)
rows = {}  # folder -> set of what it may include (row names, or a file path)
for line in text[text.index(MARK) + 1:]:
    if not line.startswith("|"):
        break
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) < 3 or not cells[0].startswith("`"):
        continue  # the header and its rule
    allowed = set(re.findall(r"`([^`]+)`", cells[-1]))
    for folder in re.findall(r"`([^`]+)`", cells[0]):
        if folder in rows:
            problems.append("the table has two rows for %s" % folder)
        rows[folder] = allowed
if not rows:
    sys.exit("layers: the layer table in ARCHITECTURE.md has no rows")

def row_of(path):
    """The row of the longest folder that holds path, or None."""
    best = None
    for folder in rows:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best

for folder, allowed in sorted(rows.items()):
    if not os.path.isdir(folder):
        problems.append("the table has a row for %s, which is not a folder" % folder)
    for a in sorted(allowed):
        if a not in rows and not os.path.isfile(a):
            problems.append("the row of %s allows %s, which is neither a row nor a file" % (folder, a))

# No cycle among the rows: each must sit above what it names.
state = {}
def visit(folder, trail):
    state[folder] = "open"
    for a in sorted(rows[folder]):
        if a not in rows or a == folder:
            continue
        if state.get(a) == "open":
            problems.append("the table allows a cycle: " + " -> ".join(trail[trail.index(a):] + [a]))
        elif a not in state:
            visit(a, trail + [a])
    state[folder] = "done"
for folder in sorted(rows):
    if folder not in state:
        visit(folder, [folder])

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
files = includes = 0
for top in TOPS:
    for d, _, names in os.walk(top):
        for name in sorted(names):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".c")):
                continue
            path = os.path.join(d, name)
            files += 1
            here = row_of(path)
            if here is None:
                problems.append("%s: no row of the layer table covers this file" % path)
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or m.group(1).split("/")[0] not in TOPS + ("tests", "bench"):
                        continue
                    target = m.group(1)
                    includes += 1
                    there = row_of(target)
                    if there == here or there in rows[here] or target in rows[here]:
                        continue
                    allowed = ", ".join(sorted(rows[here])) or "nothing outside itself"
                    problems.append('%s:%d: %s includes "%s" (%s), but may include only %s' %
                                    (path, number, here, target, there or "no layer", allowed))

for p in problems:
    print("layers: " + p)
if problems:
    sys.exit(1)
print("layers: ok (%d rows, %d files, %d includes between folders and within them)" % (len(rows), files, includes))
PY
