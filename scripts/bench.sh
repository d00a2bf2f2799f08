#!/usr/bin/env bash
# Builds the release preset and runs every benchmark of quorbel_bench, then
# prints one table: each benchmark's ratio against its bare baseline from the
# same run, with the goal beside it.
#
#   bash scripts/bench.sh            the full run
#   bash scripts/bench.sh --quick    a short minimum time per benchmark (CI: shows
#                                    that every benchmark sets up and cleans up)
#   extra arguments go to quorbel_bench (e.g. --benchmark_filter=Mesh)
#
# Fails when a benchmark reports an error; a missed goal is marked, not fatal
# (goals hold on the reference machine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

args=()
for a in "$@"; do
  case "$a" in
    --quick) args+=(--benchmark_min_time=0.01) ;;
    *) args+=("$a") ;;
  esac
done

cmake --preset release >/dev/null
cmake --build --preset release --target quorbel_bench
out=build/release/bench
export EGL_PLATFORM=surfaceless
start=$SECONDS
status=0
"$out/quorbel_bench" --benchmark_out="$out/results.json" --benchmark_out_format=json ${args[@]+"${args[@]}"} \
  >"$out/console.log" 2>"$out/stderr.log" || status=$?
echo "quorbel_bench: $((SECONDS - start)) s (console: $out/console.log, VM and debug output: $out/stderr.log)"
if [ $status -ne 0 ]; then
  echo "quorbel_bench exited with $status"
  tail -20 "$out/stderr.log"
  exit $status
fi
# The table: per benchmark its ratios against the bare baseline of the same run.
python3 - "$out/results.json" <<'PY'
"""Prints the table of a quorbel_bench JSON result: per benchmark the ratios
it measured against its bare baseline in the same run and the goal beside
them. Exits 1 when a benchmark reported an error."""
import json
import re
import sys

# (benchmark name pattern, counter, what it compares, goal as (op, value)).
# Counters are ratios (measured / baseline) unless the text says otherwise.
GOALS = [
    (r"^BM_MeshParseVsInflate", "ratio", "mesh parse / lean bare inflate", ("<=", 1.3)),
    (r"^BM_DrawVsDirectCairo", "ratio", "base-map draw / direct cairo, same styles, same pixels", ("<=", 1.3)),
    (r"^BM_StreetMapColdStart", "after_timer_ms", "ms after the 900 ms timer (bare round trip: bare_ms)", ("<", 100)),
    (r"^BM_ControllerColdStart", "after_timer_ms", "controller path: ms after the 900 ms timer to the first complete frame",
     ("<", 60)),
    (r"^BM_ControllerColdStart", "bare_ms", "bare round trip of the same vector request, ms", ("<", 1.0)),
    (r"^BM_PoolOverJdkRatio", "pool_over_floor", "pool / N x 5 ms floor", ("<=", 1.1)),
    (r"^BM_PoolOverJdkRatio", "pool_over_jdk", "pool / JDK client", None),
    (r"^BM_(PanStep|FlingStep|ZoomStep)", "budget", "share of the 16 ms frame budget", ("<", 1.0)),
    (r"^BM_StillStreetFrameVsBareGl", "ratio", "still street frame / bare GL of the same textures, same context",
     ("<=", 1.1)),
    (r"^BM_PainterVsBareGl", "ratio", "painter frame / bare GL frame", None),
    (r"^BM_ResourceOverBareRatio", "ratio", "package item / bare inflate", None),
    (r"^BM_Mapgen", "peak_per_input", "mapgen peak memory / input size", ("<", 1.5)),
    (r"^BM_Mapgen", "ratio", "mapgen / bare libosmium read", ("<=", 2.0)),
    (r"^BM_Mapgen", "job_ratio", "the main job's mapgen run (also extracts, city-map blocks, sample route) / bare read",
     None),
    (r"^BM_QuickLz", "ratio", "packed size / plain size (no time ratio)", None),
    (r"^BM_JoinedVsBareMitre", "ratio", "joined route strip / bare mitred strip", ("<=", 2.0)),
    (r"^BM_RouteParseVsInflate", "ratio", "route parse / bare inflate", ("<=", 1.5)),
    (r"^BM_SyncmlDecodeVsExpat", "ratio", "SyncML decode / bare expat", ("<=", 2.0)),
    (r"^BM_SyncInflateVsZlib", "ratio", "sync body inflate / one zlib call", ("<=", 1.5)),
    (r"^BM_SyncRunVsBareReplay", "ratio", "two-way sync run / bare socket replay", ("<=", 1.5)),
    (r"^BM_ReverseGeocodeOnABigTown", "rgc_ms", "ms per /rgc on 100,000 named ways (index at start: start_ms)",
     ("<", 50)),
    (r"^BM_TrafficParseVsInflate", "ratio", "traffic parse / bare inflate", ("<=", 1.5)),
    (r"^BM_TrafficImageWorkerVsDirect", "ratio", "traffic image worker / direct cairo", ("<=", 1.3)),
    (r"^BM_OverlayVsBareRoundCap", "ratio", "graphics overlay draw / bare round-cap build and stroke", ("<=", 1.3)),
    (r"^BM_RouteViewVsBareNaviLine", "ratio", "cached route-view frame / bare MapOptionDrawNaviLine", ("<=", 1.5)),
    (r"^BM_MappingVsWindowedNearest", "ratio", "route mapping per fix / bare windowed nearest-segment search",
     ("<=", 1.3)),
    (r"^BM_MatchVsWindowedNearest", "ratio", "route matcher per fix / bare windowed nearest-segment search",
     ("<=", 3)),
    (r"^BM_NaviFollowReportVsBareGetImage", "ratio",
     "navi position report (follow step, refresh, frame) / bare MapGetImage and frame, same target", ("<=", 1.3)),
    (r"^BM_BuildingStitchVsBareClip", "ratio", "building stitch and clip / bare clips", ("<=", 2.0)),
    (r"^BM_BuildingParseVsInflate", "ratio", "building mesh parse / bare inflate", ("<=", 1.5)),
    (r"^BM_JanssonlibOverBareRatio", "ratio", "script JSON loads / bare json_loads", ("<=", 1.2)),
    (r"^BM_ScriptHttpPieceDispatchOverBarePcall", "ratio", "script HTTP piece dispatch / bare pcall", ("<=", 1.3)),
    (r"^BM_LabelPlaceGrowth", "per_doubling", "label placement time per doubling of the candidates (1,000 to 8,000)",
     ("<=", 2.2)),
    (r"^BM_LabelBuildDemoTownVsBareFont", "ratio", "label build of the demo town / bare font drawing", ("<=", 2.0)),
    (r"^BM_InflateThroughStackVsBareZlib", "ratio", "HTTP body inflate through the stack / bare zlib, interleaved",
     None),
    (r"^BM_DownloadReblockVsBareMemcpy", "ratio", "download re-blocking / bare memcpy, interleaved", ("<=", 1.5)),
    (r"^BM_LabelGridClearVsMemset", "ratio", "label grid clear / memset, interleaved", ("<=", 1.2)),
    (r"^BM_SearchReplyRecordsVsBareLoads", "ratio", "search reply records / bare json_loads, interleaved", ("<=", 1.5)),
    (r"^BM_NaviCueToJavaVsBareAdapterCall", "ratio", "code-5 Java conversion / bare adapter call making the same objects",
     ("<=", 6)),
]
# Pairs of benchmarks whose times make a ratio (measured, baseline).
PAIRS = [
    ("BM_FontZoomRatio/0", "BM_FontZoomRatio/1", "kept font zoom ratio / measured", None),
]
RATIO_COUNTER = re.compile(r"(^ratio$|_over_|^budget$)")


def fmt(v):
    if v is None:
        return "-"
    if abs(v) >= 100:
        return "%.0f" % v
    if abs(v) >= 1:
        return "%.2f" % v
    return "%.3g" % v


def row(name, v, what, goal):
    if goal is None:
        return (name, fmt(v), what, "-", "")
    op, limit = goal
    ok = v <= limit if op == "<=" else v < limit
    return (name, fmt(v), what, "%s %s" % (op, fmt(limit)), "ok" if ok else "MISS")


def main(path):
    with open(path) as f:
        data = json.load(f)
    runs = [b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
    failed = [b for b in runs if b.get("error_occurred")]
    rows = []
    used = set()
    for b in runs:
        name = b["name"]
        if b.get("error_occurred"):
            rows.append((name, "ERROR", b.get("error_message", ""), "-", "FAIL"))
            continue
        matched = False
        for pattern, counter, what, goal in GOALS:
            if re.search(pattern, name) and counter in b:
                matched = True
                used.add((name, counter))
                rows.append(row(name, b[counter], what, goal))
        # Counters of benchmarks added later (ratios against their baselines).
        for counter, v in b.items():
            if isinstance(v, (int, float)) and RATIO_COUNTER.search(counter) and (name, counter) not in used:
                matched = True
                rows.append((name, fmt(v), counter, "-", ""))
        if not matched:
            unit = b.get("time_unit", "ns")
            rows.append((name, "%s %s" % (fmt(b.get("real_time")), unit), "time (no baseline)", "-", ""))
    by_name = {b["name"]: b for b in runs if not b.get("error_occurred")}
    for measured, baseline, what, goal in PAIRS:
        a = next((b for n, b in by_name.items() if n.startswith(measured)), None)
        z = next((b for n, b in by_name.items() if n.startswith(baseline)), None)
        if a and z and z.get("real_time") and a.get("time_unit") == z.get("time_unit"):
            rows.append(row(measured + " vs " + baseline, a["real_time"] / z["real_time"], what, goal))

    widths = [max(len(r[i]) for r in rows + [("benchmark", "value", "compares", "goal", "")]) for i in range(5)]
    line = "  ".join("%-*s" % (widths[i], h) for i, h in enumerate(("benchmark", "value", "compares", "goal", "")))
    print(line.rstrip())
    print("-" * len(line.rstrip()))
    for r in rows:
        print("  ".join("%-*s" % (widths[i], r[i]) for i in range(5)).rstrip())
    if failed:
        print("\n%d benchmark(s) reported an error" % len(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
PY
