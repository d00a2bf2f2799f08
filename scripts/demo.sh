#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the Java sample
# app (com.quorbel.sample.SampleApp) on OpenJDK 17.
#
# Usage: bash scripts/demo.sh [output-folder] [--osm FILE] [--steps N]
#   --osm FILE   show this OpenStreetMap file (.osm, .osm.gz, .osm.bz2,
#                .osm.pbf, or the iD editor's graph .json) instead of the demo town
#   --steps N    play the first N steps of the session only
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "demo: $1" >&2
  echo "usage: bash scripts/demo.sh [output-folder] [--osm FILE] [--steps N]" >&2
  exit 2
}

# Options are checked before the build, so a wrong one fails at once.
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --osm)
      [ $# -ge 2 ] || usage "--osm needs a file"
      [ -e "$2" ] || usage "--osm $2: no such file"
      [ ! -d "$2" ] || usage "--osm $2: is a folder, not an OpenStreetMap file"
      [ -r "$2" ] || usage "--osm $2: cannot be read"
      args+=(--osm "$(realpath "$2")")
      shift 2
      ;;
    --steps)
      [ $# -ge 2 ] || usage "--steps needs a number"
      [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage "--steps $2: not a number of steps"
      args+=(--steps "$2")
      shift 2
      ;;
    -*) usage "unknown option $1" ;;
    *)
      [ -z "${out:-}" ] || usage "a second output folder: $1"
      out=$1
      shift
      ;;
  esac
done
out=${out:-build/demo-out}

# The JDK: JAVA_HOME when set, else the one whose javac is on the PATH (as
# CMake's find_package(Java) finds it).
java_bin() {
  if [ -n "${JAVA_HOME:-}" ] && [ -x "$JAVA_HOME/bin/java" ]; then
    echo "$JAVA_HOME/bin/java"
  elif command -v javac >/dev/null 2>&1; then
    echo "$(dirname "$(readlink -f "$(command -v javac)")")/java"
  else
    command -v java
  fi
}

if [ "${QUORBEL_DEMO_NO_BUILD:-}" != 1 ]; then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target quorbel_sample quorbel_demo
fi
java=$(java_bin)
[ -x "$java" ] || { echo "demo: no Java runtime found (set JAVA_HOME)" >&2; exit 1; }
build=${QUORBEL_DEMO_BUILD:-build/release}
cached() { sed -n "s/^$1:INTERNAL=//p" "$build/CMakeCache.txt"; }
# Without --osm the app reads the demo town from .cache/osm (set-up fetched it
# when it could; without it the app uses the small test town).
EGL_PLATFORM=surfaceless "$java" -Djava.awt.headless=true -Xmx512m \
  -cp "$(cached QUORBEL_HOST_JAR):$(cached QUORBEL_SAMPLE_JAR)" \
  com.quorbel.sample.SampleApp "$out" ${args[@]+"${args[@]}"}
"$build/tools/contactsheet/contactsheet" "$out/frames/contact-sheet.png" "$out"/frames/[0-9]*.png
