#!/usr/bin/env python3
# Lists the include cycles of game/: between its folders (game/X), and between its classes, where a
# class is a file pair (X.h and X.cpp taken as one) and one class includes another's header. A
# cycle of any length is listed with the includes that make it. Exits 1 when there is one.
# Usage: scripts/include-cycles.py [ROOT]
import collections
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
include = re.compile(r'^\s*#\s*include\s+"(game/[^"]+)"', re.M)

uses = collections.defaultdict(set)  # class -> classes whose headers it includes
for folder, _, names in os.walk(os.path.join(root, "game")):
    for name in names:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.relpath(os.path.join(folder, name), root)
        me = os.path.splitext(path)[0]
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for target in include.findall(f.read()):
                other = os.path.splitext(target)[0]
                if other != me:
                    uses[me].add(other)


def folder_of(cls):
    return "/".join(cls.split("/")[:2])


def cycles(graph):
    """The strongly connected parts of more than one node (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for v in sorted(set(graph) | {w for ws in graph.values() for w in ws}):
        if v not in index:
            visit(v)
    return found


folders = collections.defaultdict(set)
for cls, others in uses.items():
    for other in others:
        if folder_of(cls) != folder_of(other):
            folders[folder_of(cls)].add(folder_of(other))

bad = False
for part in cycles(folders):
    bad = True
    print("folder cycle: " + " <-> ".join(part))
    for cls in sorted(uses):
        for other in sorted(uses[cls]):
            if folder_of(cls) in part and folder_of(other) in part and folder_of(cls) != folder_of(other):
                print("    %s -> %s" % (cls, other))
for part in cycles(uses):
    bad = True
    print("class cycle: " + " <-> ".join(part))
print("include cycles in game/: " + ("found" if bad else "none"))
sys.exit(1 if bad else 0)
