#!/usr/bin/env bash
# Fails when files of one folder include each other in a loop. A unit is a source file with
# its header (the same name, .cpp and .h); a loop runs through the includes between the
# units of one folder, so a header that includes a higher one of its folder, or a source that
# defines what a header above it declares, closes one. Arguments: the repository's root,
# then the folders to check (by default every folder of the program's sources: all that
# hold a .h or .cpp file, but for the tests, the benchmarks, the build folders and hidden
# ones).
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
shift || true

python3 - "$root" "$@" <<'PY'
import os, re, sys

root, folders = sys.argv[1], sys.argv[2:]
if not folders:
    for here, dirs, files in os.walk(root):
        top = os.path.relpath(here, root) == "."
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not (top and (d in ("tests", "bench", "build") or d.startswith("build-"))))
        if not top and any(f.endswith((".h", ".cpp")) for f in files):
            folders.append(os.path.relpath(here, root))
    if not folders:
        print("no source folder found"); sys.exit(1)
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
failures = 0

for folder in folders:
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        print(f"{folder}/: no such folder"); failures += 1
        continue

    units = {}
    for name in sorted(os.listdir(path)):
        if name.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(path, name)):
            units.setdefault(name.rsplit(".", 1)[0], []).append(name)

    # unit -> {unit it includes: the include lines that say so}
    edges = {u: {} for u in units}
    for unit, files in units.items():
        for name in files:
            with open(os.path.join(path, name), errors="replace") as text:
                for line in text:
                    m = include.match(line)
                    if not m:
                        continue
                    # A path from the root, or else from the file's folder.
                    for target in (os.path.normpath(m.group(1)), os.path.normpath(os.path.join(folder, m.group(1)))):
                        if os.path.dirname(target) == os.path.normpath(folder) and os.path.isfile(os.path.join(root, target)):
                            other = os.path.basename(target).rsplit(".", 1)[0]
                            if other in units and other != unit:
                                edges[unit].setdefault(other, []).append(f"{folder}/{name} includes {target}")
                            break

    # Strongly connected units (Tarjan, without recursion).
    index, low, stack, onStack, knots, counter = {}, {}, [], set(), [], 0
    for start in units:
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter; counter += 1
        stack.append(start); onStack.add(start)
        while work:
            unit, rest = work[-1]
            step = next(rest, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = counter; counter += 1
                    stack.append(step); onStack.add(step)
                    work.append((step, iter(sorted(edges[step]))))
                elif step in onStack:
                    low[unit] = min(low[unit], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                knot = []
                while True:
                    member = stack.pop(); onStack.discard(member); knot.append(member)
                    if member == unit:
                        break
                if len(knot) > 1:
                    knots.append(sorted(knot))

    for knot in knots:
        failures += 1
        ties = [line for a in knot for b in sorted(edges[a]) if b in knot for line in edges[a][b]]
        print(f"{folder}/: {', '.join(knot)} include each other in a loop: " + "; ".join(ties))

if failures:
    print(f"{failures} include knot(s) in: {' '.join(folders)}")
    sys.exit(1)
print(f"no include knot in: {' '.join(folders)}")
PY
