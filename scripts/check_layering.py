#!/usr/bin/env python3
"""Checks the library's include graph against its layering and its CMake links.

Every library target has the repository root on its include path, so neither
the compiler nor the linker sees a wrong include. This does:
  (a) a file of a library folder includes a header of a folder that does not
      sit below its own (docs/architecture.md, "Layering"), or a header of a
      folder outside the library (host/, tools/, tests/, bench/, fuzz/);
  (b) a folder includes a library folder whose target its own target does not
      link, or its target links a library target it includes nothing of.

Usage: check_layering.py [--root DIR] [--targets FILE] [--self-test]
--targets names the file CMake writes at configure time, one line a target:
"<name>\t<source dir>\t<its LINK_LIBRARIES, ';'-separated>". Without it only
(a) runs. Exit status 0 when the tree keeps its layering, 1 otherwise.
"""

import argparse
import os
import re
import sys
import tempfile

# The layers from the bottom; a unit may include the units listed for it and,
# through them, everything below those. Units of one rank (slotcache and
# mapdata; basemap, labels, traffic and buildings; the planner and guidance)
# do not include each other. The navigation's rooms stand on the route
# records at the top of navi/ itself; the map core's view transform sits
# below the painter, which maps through it, and the rest of the map core.
BELOW = {
    "platform": [],
    "mapcore/transform": ["platform"],
    "glpainter": ["mapcore/transform"],
    "mapcore": ["glpainter"],
    "maplayers/slotcache": ["mapcore"],
    "maplayers/mapdata": ["mapcore"],
    "maplayers/vectorsource": ["maplayers/slotcache", "maplayers/mapdata"],
    "maplayers/basemap": ["maplayers/vectorsource"],
    "maplayers/labels": ["maplayers/vectorsource"],
    "maplayers/traffic": ["maplayers/vectorsource"],
    "maplayers/buildings": ["maplayers/vectorsource"],
    "scripthost": ["platform"],
    "navi": ["maplayers/basemap", "maplayers/labels", "maplayers/traffic", "maplayers/buildings", "scripthost"],
    "navi/plan": ["navi"],
    "navi/guidance": ["navi"],
    "navi/engine": ["navi/plan", "navi/guidance"],
    "navi/view": ["navi/engine"],
    "services": ["maplayers/vectorsource", "scripthost"],
    "controller": ["navi/view", "scripthost", "services"],
    "scriptlibs": ["controller"],
    "jni": ["scriptlibs"],
}

# Folders whose subfolders are units of their own (files at the top of navi/
# and mapcore/ belong to the unit "navi" and "mapcore").
ROOMED = ("maplayers", "mapcore", "navi")

# Folders outside the library: they may include anything, the library none of them.
OUTSIDE = ("host", "tools", "tests", "bench", "fuzz")

SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def unit_of(path):
    """The layering unit of a repository path, or None outside the library."""
    parts = path.split("/")
    if parts[0] in ROOMED and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    if parts[0] in BELOW and parts[0] != "maplayers" and len(parts) > 1:
        return parts[0]
    return None


def closure(unit):
    seen, todo = set(), list(BELOW.get(unit, []))
    while todo:
        u = todo.pop()
        if u not in seen:
            seen.add(u)
            todo.extend(BELOW.get(u, []))
    return seen


def library_files(root):
    for top in sorted(set(p.split("/")[0] for p in BELOW)):
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m and "/" in m.group(1):
                yield number, m.group(1)


def read_targets(path):
    """Targets as (name, repository-relative folder, set of linked names)."""
    targets = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 2:
                continue
            links = set()
            if len(fields) > 2 and not fields[2].endswith("NOTFOUND"):
                links = {link for link in fields[2].split(";") if link}
            targets.append((fields[0], fields[1], links))
    return targets


def check(root, targets_file=None):
    root = os.path.abspath(root)
    problems = []
    # Library targets by folder; a file belongs to the target of the deepest folder holding it.
    folders = {}
    links = {}
    if targets_file:
        for name, source_dir, linked in read_targets(targets_file):
            rel = os.path.relpath(os.path.abspath(source_dir), root).replace(os.sep, "/")
            if unit_of(rel + "/x") is None:
                continue
            folders[rel] = name
            links[name] = linked

    def target_of(path):
        best = None
        for folder in folders:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
                best = folder
        return folders[best] if best else None

    library_targets = set(folders.values())
    used = {name: set() for name in library_targets}
    for path in library_files(root):
        unit = unit_of(path)
        if unit is None:
            continue
        below = closure(unit)
        own = target_of(path)
        for number, header in includes(root, path):
            where = f"{path}:{number}: {header}"
            if header.split("/")[0] in OUTSIDE:
                problems.append(f"{where}: the library includes {header.split('/')[0]}/, which is outside it")
                continue
            other = unit_of(header)
            if other is None or other == unit:
                continue
            if other not in below:
                problems.append(f"{where}: {unit}/ includes {other}/, which is not below it")
                continue
            if not own:
                continue
            wanted = target_of(header)
            if wanted is None or wanted == own:
                # Headers of a folder with no target of its own (the route records at the top of navi/).
                continue
            if wanted not in links[own] and wanted not in used[own]:
                problems.append(f"{where}: target {own} includes {other}/ but does not link {wanted}")
            used[own].add(wanted)
    for name in sorted(library_targets):
        for extra in sorted((links[name] & library_targets) - used[name]):
            problems.append(f"target {name} links {extra} but includes nothing of it")
    return problems


def self_test():
    """The check itself, on small trees with one fault each."""

    def tree(files, targets):
        d = tempfile.mkdtemp(prefix="layering-")
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(d, rel)), exist_ok=True)
            with open(os.path.join(d, rel), "w", encoding="utf-8") as f:
                f.write(text)
        t = os.path.join(d, "targets.txt")
        with open(t, "w", encoding="utf-8") as f:
            for name, folder, linked in targets:
                f.write(f"{name}\t{os.path.join(d, folder)}\t{';'.join(linked)}\n")
        return d, t

    base = {"platform/a.h": "", "glpainter/b.h": '#include "platform/a.h"\n'}
    base_targets = [("platform", "platform", []), ("glpainter", "glpainter", ["platform"])]
    rooms = {
        "navi/route_records.h": '#include "platform/a.h"\n',
        "navi/plan/p.h": '#include "navi/route_records.h"\n#include "platform/a.h"\n',
        "navi/guidance/g.h": '#include "navi/route_records.h"\n#include "platform/a.h"\n',
        "navi/engine/e.h": '#include "navi/plan/p.h"\n#include "navi/guidance/g.h"\n',
        "navi/view/v.h": '#include "navi/engine/e.h"\n#include "glpainter/b.h"\n',
    }
    room_targets = [
        ("navi_plan", "navi/plan", ["platform"]),
        ("navi_guidance", "navi/guidance", ["platform"]),
        ("navi_engine", "navi/engine", ["navi_plan", "navi_guidance"]),
        ("navi_view", "navi/view", ["navi_engine", "glpainter"]),
    ]
    cases = [
        ("sound tree", {}, [], 0),
        ("upward include", {"platform/c.cpp": '#include "glpainter/b.h"\n'}, [], 1),
        ("sibling wing", {"maplayers/mapdata/d.cpp": '#include "maplayers/slotcache/e.h"\n'}, [], 1),
        ("outside folder", {"glpainter/f.cpp": '#include "tests/support/x.h"\n'}, [], 1),
        ("missing link", {"mapcore/g.cpp": '#include "platform/a.h"\n'}, [("mapcore", "mapcore", [])], 1),
        ("unused link", {"mapcore/g.cpp": '#include "platform/a.h"\n'},
         [("mapcore", "mapcore", ["platform", "glpainter"])], 1),
        ("a layer's public header used below it", {"mapcore/i.cpp": '#include "maplayers/labels/labels.h"\n'},
         [("mapcore", "mapcore", [])], 1),
        ("the script host includes the script libraries",
         {"scripthost/n.cpp": '#include "scriptlibs/script_libraries.h"\n'}, [("scripthost", "scripthost", [])], 1),
        ("the engine includes the controller", {**rooms, "navi/engine/o.cpp": '#include "controller/navi/m.h"\n'},
         room_targets, 1),
        ("navigation rooms one way", rooms, room_targets, 0),
        ("guidance includes the planner", {**rooms, "navi/guidance/j.cpp": '#include "navi/plan/p.h"\n'},
         room_targets, 1),
        ("the planner includes guidance", {**rooms, "navi/plan/k.cpp": '#include "navi/guidance/g.h"\n'},
         room_targets, 1),
        ("the engine includes the view", {**rooms, "navi/engine/l.cpp": '#include "navi/view/v.h"\n'},
         room_targets, 1),
        ("the route records include the engine", {**rooms, "navi/m.h": '#include "navi/engine/e.h"\n'},
         room_targets, 1),
        ("the view does not link the engine", rooms,
         [t if t[0] != "navi_view" else ("navi_view", "navi/view", ["platform"]) for t in room_targets], 1),
    ]
    failed = 0
    for title, files, targets, want in cases:
        d, t = tree({**base, **files}, base_targets + targets)
        got = len(check(d, t))
        if (got > 0) != (want > 0):
            print(f"self-test '{title}': {got} problem(s), expected {'some' if want else 'none'}")
            failed += 1
    return failed == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--targets")
    parser.add_argument("--self-test", action="store_true", help="check the check on small trees first")
    args = parser.parse_args()
    if args.self_test and not self_test():
        return 1
    problems = check(args.root, args.targets)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layering problem(s); see the Layering section of docs/architecture.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
