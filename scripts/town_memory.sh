#!/usr/bin/env bash
# The main job's memory on a generated town: writes a grid town of about
# SIZE_MB (default 1024) with gridtown, runs the sample app on it
# (scripts/demo.sh over the release build) and samples the app's whole process
# tree (the JVM and every tool it starts) five times a second. Prints the
# tree's peak (its members' resident memory summed at one moment), each
# program's own peak, and the time. Goal: the tree under 1.5 GB on a 1 GB town
# (only mapgen reads the town; the services start on what it wrote).
#
#   bash scripts/town_memory.sh [SIZE_MB] [--steps N]
set -euo pipefail
cd "$(dirname "$0")/.."

size=1024
steps=()
while [ $# -gt 0 ]; do
  case "$1" in
    --steps) steps=(--steps "$2"); shift 2 ;;
    *) size=$1; shift ;;
  esac
done
[[ "$size" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bash scripts/town_memory.sh [SIZE_MB] [--steps N]" >&2; exit 2; }

cmake --preset release >/dev/null
cmake --build --preset release --target quorbel_sample quorbel_demo gridtown >/dev/null
# Towns are kept outside the build tree: a 1 GB one takes a while to write
# (a link to one written elsewhere serves; its size is the linked file's).
town=.cache/towns/town-${size}mb.osm
mkdir -p "$(dirname "$town")"
[ -f "$town" ] || build/release/tools/mapgen/gridtown "$town" "$size"
out=build/release/bench-roots/town-${size}mb-run
rm -rf "$out"
mkdir -p "$(dirname "$out")"

QUORBEL_DEMO_NO_BUILD=1 bash scripts/demo.sh "$out" --osm "$town" ${steps[@]+"${steps[@]}"} >"$out.log" 2>&1 &
app=$!
python3 - "$app" "$(du -mL "$town" | cut -f1)" <<'PY'
import os, sys, time

root, town_mb = int(sys.argv[1]), int(sys.argv[2])

def status(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                k, _, v = line.partition(":")
                fields[k] = v.strip()
    except OSError:
        pass
    return fields

def tree():
    children = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            s = status(int(d))
            if "PPid" in s:
                children.setdefault(int(s["PPid"]), []).append((int(d), s))
    out, todo = [], [root]
    while todo:
        for pid, s in children.get(todo.pop(), []):
            out.append((pid, s))
            todo.append(pid)
    return [(root, status(root))] + out

kb = lambda s, k: int(s.get(k, "0 kB").split()[0])
peak_tree, own = 0, {}
start = time.time()
while os.path.exists(f"/proc/{root}") and status(root).get("State", "Z").split()[0] != "Z":
    members = tree()
    peak_tree = max(peak_tree, sum(kb(s, "VmRSS") for _, s in members))
    for pid, s in members:
        name = s.get("Name", "?")
        own[name] = max(own.get(name, 0), kb(s, "VmHWM"))
    time.sleep(0.2)
print(f"town: {town_mb} MB; run: {time.time() - start:.0f} s")
verdict = ("ok" if 0 < peak_tree < 1536 * 1024 else "MISS") if town_mb >= 1000 else "goal is for a 1 GB town"
print(f"process tree peak: {peak_tree / 1024:.0f} MB (goal under 1536 MB on a 1 GB town: {verdict})")
for name, k in sorted(own.items(), key=lambda x: -x[1]):
    print(f"  {name:16s} {k / 1024:8.0f} MB")
PY
wait "$app" && echo "sample app: exit 0 (log: $out.log)" || echo "sample app: FAILED (log: $out.log)"
