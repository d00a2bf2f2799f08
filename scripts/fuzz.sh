#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target (fuzz/README.md).
#
#   bash scripts/fuzz.sh                 each target ~30 s over its seed corpus and regressions
#   bash scripts/fuzz.sh --regressions   each target once over its regressions and seeds (seconds)
#   bash scripts/fuzz.sh [--seconds N] [--jobs J] [--seed S] [target ...]
#   bash scripts/fuzz.sh --long MINUTES [target ...]
#                                        deeper runs: each target MINUTES long, its
#                                        corpus kept in build/fuzz/work/<target>
#
# With a seed (CI passes one) every target mutates in the same order on every
# run, so a clean run here stays clean on the next machine up to the same point.
#
# A crash input is written to fuzz/regressions/<target>/ (commit it with the
# fix); the run then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

mode=fuzz
seconds=${QUORBEL_FUZZ_SECONDS:-30}
jobs=${QUORBEL_FUZZ_JOBS:-4}
seed=${QUORBEL_FUZZ_SEED:-}
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --regressions) mode=regressions ;;
    --seconds) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --seed) seed=$2; shift ;;
    --long) seconds=$(($2 * 60)); shift ;;
    *) only+=("$1") ;;
  esac
  shift
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin=build/fuzz/fuzz
if [ ${#only[@]} -eq 0 ]; then
  for t in fuzz/targets/*_fuzz.cpp; do
    t=$(basename "$t" _fuzz.cpp)
    only+=("$t")
  done
fi

# The JVM takes SIGSEGV, SIGFPE and SIGUSR2 for itself; a small heap keeps
# parallel targets within memory.
# Targets whose faults need longer inputs than libFuzzer's default (4096
# bytes, or the longest seed): name and -max_len. Append a line per target.
max_lens="
http_resume 65536
search_client 65536
"

export ASAN_OPTIONS="handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export JAVA_TOOL_OPTIONS="-Xmx256m -Xss8m"
export EGL_PLATFORM=surfaceless
logs=build/fuzz/logs
mkdir -p "$logs"

run_one() {
  local t=$1 mode=$2 seconds=$3 bin=$4 logs=$5
  local regressions=fuzz/regressions/$t seeds=$bin/corpus/$t work=build/fuzz/work/$t
  mkdir -p "$regressions" "$seeds" "$work"
  local flags=(-handle_segv=0 -handle_bus=0 -handle_fpe=0 -handle_ill=0 -handle_usr1=0 -handle_usr2=0
               -rss_limit_mb=4096 -timeout=30 -close_fd_mask=1 -artifact_prefix="$regressions/")
  [ -z "$seed" ] || flags+=(-seed="$seed")
  local max_len
  max_len=$(printf '%s\n' "$max_lens" | awk -v t="$t" '$1 == t { print $2 }')
  [ -z "$max_len" ] || flags+=(-max_len="$max_len")
  local start=$SECONDS rc=0
  if [ "$mode" = regressions ]; then
    "$bin/fuzz_$t" "${flags[@]}" -runs=0 "$regressions" "$seeds" >"$logs/$t.log" 2>&1 || rc=$?
  else
    "$bin/fuzz_$t" "${flags[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$work" "$seeds" "$regressions" >"$logs/$t.log" 2>&1 || rc=$?
  fi
  local runs
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$logs/$t.log" | grep -Eo '[0-9]+$' || true)
  [ -n "$runs" ] || runs=$(grep -Eo '^#[0-9]+' "$logs/$t.log" | tail -1 | tr -d '#' || true)
  if [ $rc -eq 0 ]; then
    printf '%-18s ok     %4ds  %s runs\n' "$t" $((SECONDS - start)) "${runs:-?}"
  else
    printf '%-18s FAILED %4ds  (log: %s)\n' "$t" $((SECONDS - start)) "$logs/$t.log"
    grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$logs/$t.log" | head -5 | sed 's/^/    /'
    return 1
  fi
}
export -f run_one
export seed max_lens

echo "fuzz: $mode over ${#only[@]} targets ($jobs at a time)"
start=$SECONDS
status=0
printf '%s\n' "${only[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$mode" "$seconds" "$bin" "$logs" ||
  status=1
echo "fuzz: $mode done in $((SECONDS - start)) s"
exit $status
