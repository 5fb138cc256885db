#!/usr/bin/env python3
"""Finds behaviour the tests do not pin down: plants one small fault at a time (a flipped comparison,
a removed call, a changed constant, swapped arguments...) in a copy of the tree, rebuilds it
incrementally, runs the tests that cover the file, and reports each fault the tests let through.

Slow by nature (a rebuild and a test run per fault), so it is not part of ./test.sh.

  scripts/mutants.py [--max N] [--seed S] [--jobs J] [--ops a,b] [--only REGEX] PATH...

PATH is a file or a folder of sources (game/ui, engine/audio/AudioClip.cpp). --list prints the
faults it would plant and stops. The tree is copied (with uncommitted changes) to
$MUTANTS_DIR (default /tmp/tiltrun-mutants), built there once, and every fault is undone after
its run. The report is printed and written to $MUTANTS_DIR/report.md.
"""

import argparse
import filecmp
import os
import random
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SHARDS = 3  # test processes per fault

# One row per kind of fault: a name, the pattern of a site and what the site becomes.
# Patterns run on one source line at a time, outside comments, strings, includes and asserts.
OPERATORS = [
    ("boundary", r"(?<![<>=!\-]) < (?![<=])", " <= "),
    ("boundary", r"(?<![<>=!]) <= ", " < "),
    ("boundary", r"(?<![<>=!\-]) > (?![>=])", " >= "),
    ("boundary", r"(?<![<>=!]) >= ", " > "),
    ("negate", r" == ", " != "),
    ("negate", r" != ", " == "),
    ("logic", r" && ", " || "),
    ("logic", r" \|\| ", " && "),
    ("bool", r"\btrue\b", "false"),
    ("bool", r"\bfalse\b", "true"),
    ("arith", r"(?<=\w) \+ 1\b", " - 1"),
    ("arith", r"(?<=\w) - 1\b", " + 1"),
    ("constant", r"(?<![\w.])(\d+\.\d+)(f?)\b", "SCALE"),
    ("constant", r"(?<![\w.])([2-9]|[1-9]\d+)\b(?![.\w])", "MINUS"),
    ("swap", r"(?<=\w)\((\w+), (\w+)\)", "SWAP"),
    ("call", r"^(\s*)(?!return\b|co_return\b|co_await\b|delete\b|break\b|continue\b|goto\b|throw\b)"
             r"[A-Za-z_][\w:]*(?:(?:\.|->)[A-Za-z_]\w*)*(?:<[\w:, ]*>)?\(.*\);\s*$", "DROP"),
]

SKIP_LINE = re.compile(r'^\s*(#|//|\*|/\*|static_assert|TILTRUN_COMPONENT|TILTRUN_REGISTER|case\b)|\bLog(::|Info|Warning|Error)\b'
                       r'|\bv\("\w+", \w+\);')


def strip_strings(line):
    """The line with string and character literals blanked, so patterns never match inside them."""
    return re.sub(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', lambda m: "\0" * len(m.group(0)), line)


def mutate_site(op_kind, replacement, match, line):
    text = match.group(0)
    if replacement == "SCALE":
        value = float(match.group(1))
        if value == 0.0:
            return None
        new = f"{value * 0.8:.6g}"
        if "." not in new and "e" not in new:
            new += ".0"
        return line[: match.start()] + new + match.group(2) + line[match.end():]
    if replacement == "MINUS":
        return line[: match.start()] + str(int(text) - 1) + line[match.end():]
    if replacement == "SWAP":
        a, b = match.group(1), match.group(2)
        if a == b:
            return None
        return line[: match.start()] + f"({b}, {a})" + line[match.end():]
    if replacement == "DROP":
        return match.group(1) + ";  // mutant: call removed\n"
    return line[: match.start()] + replacement + line[match.end():]


def find_sites(path, ops):
    """Every (line number, operator, original line, mutated line) in one source file."""
    sites = []
    in_block_comment = False
    lines = path.read_text().splitlines(keepends=True)
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if in_block_comment:
            in_block_comment = "*/" not in stripped
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in stripped
            continue
        if SKIP_LINE.search(line):
            continue
        code = strip_strings(line.split("//")[0] if "//" in line and '"' not in line else line)
        for kind, pattern, replacement in OPERATORS:
            if kind not in ops:
                continue
            for match in re.finditer(pattern, code):
                mutated = mutate_site(kind, replacement, match, line)
                if mutated is not None and mutated != line:
                    sites.append((number, kind, line, mutated))
    return sites


def sources(paths):
    for p in paths:
        p = (ROOT / p).resolve()
        if p.is_dir():
            yield from sorted(q for q in p.rglob("*") if q.suffix in (".cpp", ".h"))
        elif p.suffix in (".cpp", ".h"):
            yield p


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
_includes = {}


def includes_of(path):
    """Every project file `path` includes, directly or through the files it includes."""
    if path in _includes:
        return _includes[path]
    _includes[path] = set()  # an include cycle ends here
    found = set()
    try:
        text = (ROOT / path).read_text(errors="replace")
    except OSError:
        text = ""
    for name in INCLUDE.findall(text):
        if (ROOT / name).is_file():
            found.add(name)
            found |= includes_of(name)
    _includes[path] = found
    return found


def covering_tests(rel):
    """The test binaries and gtest suites that cover a source file: every test that includes its
    header, directly or through other headers (for a header, the header itself)."""
    header = str(Path(rel).with_suffix(".h"))
    if not (ROOT / header).is_file():
        return {}
    binaries = {}
    # Components that scenes and templates make by name reach the tests without an include:
    # with no test including the header, every test of the layer's binary runs.
    fallback = {"engine": "engine_tests"}.get(Path(rel).parts[0], "game_tests")
    for test in sorted((ROOT / "tests").glob("*/*_test.cpp")):
        name = str(test.relative_to(ROOT))
        if header not in includes_of(name):
            continue
        binary = {"engine": "engine_tests", "game": "game_tests", "tools": "tools_tests"}[test.parent.name]
        suites = set(re.findall(r"^TEST(?:_F|_P)?\((\w+),", test.read_text(), re.M))
        binaries.setdefault(binary, set()).update(suites)
    return binaries or {fallback: {"*"}}


def run(cmd, cwd, timeout):
    try:
        done = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return done.returncode, done.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return None, "timeout"


def prepare_tree(work, index):
    tree = work / f"tree{index}"
    # The tree as it stands, uncommitted changes included; a copy from an earlier run is brought up to
    # date file by file, so its build stays warm.
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            check=True, stdout=subprocess.PIPE).stdout.decode().split("\0")
    for name in filter(None, listed):
        src, dst = ROOT / name, tree / name
        if not src.is_file() or (dst.is_file() and filecmp.cmp(src, dst, shallow=False)):
            continue
        dst.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(src, dst)
    build = tree / "build"
    subprocess.run(["cmake", "-S", str(tree), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    code, out = run(["ninja", "-C", str(build), "engine_tests", "game_tests", "tools_tests"], tree, 3600)
    if code != 0:
        sys.exit(f"mutants: the unchanged copy does not build:\n{out[-3000:]}")
    return tree


def try_mutant(tree, mutant, test_timeout):
    rel, number, kind, original, mutated, binaries = mutant
    source = tree / rel
    text = source.read_text().splitlines(keepends=True)
    assert text[number - 1] == original, f"{rel}:{number} changed under the run"
    text[number - 1] = mutated
    source.write_text("".join(text))
    try:
        code, out = run(["ninja", "-C", "build", *binaries], tree, 1200)
        if code != 0:
            return "stillborn", "does not build"
        for binary, suites in binaries.items():
            filt = "*" if "*" in suites else ":".join(f"{s}.*:*/{s}.*" for s in sorted(suites))
            # The tests of one binary in shards side by side: a fault is killed when any shard fails.
            shards = SHARDS if len(suites) > 3 or "*" in suites else 1
            procs = []
            for index in range(shards):
                env = dict(os.environ, GTEST_TOTAL_SHARDS=str(shards), GTEST_SHARD_INDEX=str(index))
                procs.append(subprocess.Popen([f"build/{binary}", f"--gtest_filter={filt}", "--gtest_brief=1"],
                                              cwd=tree, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT))
            verdict = None
            for proc in procs:
                try:
                    out = proc.communicate(timeout=test_timeout)[0].decode(errors="replace")
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.communicate()
                    verdict = verdict or ("killed", "timeout")
                    continue
                if proc.returncode != 0 and not verdict:
                    failed = re.findall(r"^\[  FAILED  \] (\S+)", out, re.M)
                    verdict = ("killed", failed[0] if failed else f"exit {proc.returncode}")
            if verdict:
                return verdict
        return "survived", ""
    finally:
        text[number - 1] = original
        source.write_text("".join(text))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("paths", nargs="+")
    parser.add_argument("--max", type=int, default=60, help="faults to plant, spread over the files (0: all)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2, help="copies of the tree working side by side")
    parser.add_argument("--ops", default=",".join(sorted({o[0] for o in OPERATORS})))
    parser.add_argument("--only", help="plant only where the original line matches this pattern")
    parser.add_argument("--timeout", type=int, default=300, help="seconds for one test binary's run")
    parser.add_argument("--shards", type=int, default=3, help="test processes side by side for one fault")
    parser.add_argument("--sites", help="plant only these faults: file:line:kind,... (as a report names them)")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    ops = set(args.ops.split(","))
    global SHARDS
    SHARDS = max(1, args.shards)

    per_file = []
    for path in sources(args.paths):
        rel = str(path.relative_to(ROOT))
        binaries = covering_tests(rel)
        if not binaries:
            continue
        sites = [s for s in find_sites(path, ops) if not args.only or re.search(args.only, s[2])]
        random.Random(f"{args.seed}:{rel}").shuffle(sites)
        if sites:
            per_file.append([(rel, *s, binaries) for s in sites])
    if args.sites:
        wanted = set(args.sites.split(","))
        per_file = [[m for m in queue if f"{m[0]}:{m[1]}:{m[2]}" in wanted] for queue in per_file]
    # Round robin over the files, so a sample reaches every file before a second fault in any.
    mutants = []
    while any(per_file) and (args.max == 0 or len(mutants) < args.max):
        for queue in per_file:
            if queue and (args.max == 0 or len(mutants) < args.max):
                mutants.append(queue.pop())
    if args.list:
        for rel, number, kind, original, mutated, binaries in mutants:
            print(f"{rel}:{number} [{kind}] {original.strip()}  =>  {mutated.strip()}")
        print(f"mutants: {len(mutants)} faults")
        return 0
    if not mutants:
        sys.exit("mutants: no site found (or no test covers these files)")

    work = Path(os.environ.get("MUTANTS_DIR", "/tmp/tiltrun-mutants"))
    work.mkdir(parents=True, exist_ok=True)
    jobs = max(1, min(args.jobs, len(mutants)))
    print(f"mutants: {len(mutants)} faults, preparing {jobs} cop{'y' if jobs == 1 else 'ies'} of the tree in {work}",
          flush=True)
    with ThreadPoolExecutor(jobs) as pool:
        trees = list(pool.map(lambda i: prepare_tree(work, i), range(jobs)))
    results = [None] * len(mutants)
    started = time.time()

    def worker(index):
        tree = trees[index]
        for i in range(index, len(mutants), jobs):
            outcome, detail = try_mutant(tree, mutants[i], args.timeout)
            results[i] = (outcome, detail)
            rel, number, kind = mutants[i][:3]
            print(f"[{sum(r is not None for r in results)}/{len(mutants)}] {outcome:9} {rel}:{number} [{kind}]"
                  f" {detail}", flush=True)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(worker, range(jobs)))

    lines = ["| file:line | fault | original | planted | result |", "|---|---|---|---|---|"]
    for (rel, number, kind, original, mutated, _), (outcome, detail) in zip(mutants, results):
        cell = lambda s: s.strip().replace("|", "\\|")[:90]
        lines.append(f"| {rel}:{number} | {kind} | `{cell(original)}` | `{cell(mutated)}` | {outcome} {detail} |")
    counts = {k: sum(r[0] == k for r in results) for k in ("killed", "survived", "stillborn")}
    live = counts["killed"] + counts["survived"]
    summary = (f"mutants: {len(mutants)} planted, {counts['killed']} killed, {counts['survived']} survived, "
               f"{counts['stillborn']} did not build; score {100 * counts['killed'] / max(live, 1):.0f} % "
               f"in {time.time() - started:.0f} s")
    report = "\n".join(lines + ["", summary, ""])
    (work / "report.md").write_text(report)
    print(report)
    print("survivors:")
    for (rel, number, kind, original, mutated, _), (outcome, _) in zip(mutants, results):
        if outcome == "survived":
            print(f"  {rel}:{number} [{kind}] {original.strip()}  =>  {mutated.strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
