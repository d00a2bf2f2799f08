#!/usr/bin/env bash
# Fetches the street data of the demo town: the walkthrough area of the iD
# editor (npm package @openstreetmap/id 2.42.2, file package/data/intro_graph.json;
# OpenStreetMap data, (c) OpenStreetMap contributors, ODbL). It is cached in
# .cache/osm/ (git-ignored) and never committed.
#
# Prints the path of the graph file on success. When the download fails it
# says so on stderr and exits 0 without printing a path, so that set-up, build
# and tests go on without it (only the demo needs the real town).
set -uo pipefail
cd "$(dirname "$0")/.."

version=2.42.2
cache=.cache/osm
graph=$cache/intro_graph-$version.json

if [ -s "$graph" ]; then
  echo "$PWD/$graph"
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch_osm: npm not found; the demo town is not available" >&2
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! (cd "$work" && timeout 300 npm pack --silent "@openstreetmap/id@$version" >pack.out 2>pack.err); then
  echo "fetch_osm: npm pack @openstreetmap/id@$version failed; the demo town is not available" >&2
  sed 's/^/fetch_osm:   /' "$work/pack.err" >&2 || true
  exit 0
fi

tarball=$(find "$work" -maxdepth 1 -name 'openstreetmap-id-*.tgz' | head -n 1)
if [ -z "$tarball" ] || ! tar -xzf "$tarball" -C "$work" package/data/intro_graph.json; then
  echo "fetch_osm: the package holds no package/data/intro_graph.json" >&2
  exit 0
fi

# Only a file that parses as a JSON object replaces the cache.
if ! node -e 'const g = JSON.parse(require("fs").readFileSync(process.argv[1])); if (typeof g !== "object" || Array.isArray(g)) process.exit(1)' \
    "$work/package/data/intro_graph.json" 2>/dev/null; then
  if command -v node >/dev/null 2>&1; then
    echo "fetch_osm: intro_graph.json is not a JSON object" >&2
    exit 0
  fi
fi
mv "$work/package/data/intro_graph.json" "$graph"
echo "$PWD/$graph"
