#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the sample app:
# the Java app (com.quorbel.sample.SampleApp) on OpenJDK 17, or, in a tree whose
# host classes lack the controller's Java natives, the C++ start-up driver.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
out=${1:-build/demo-out}
java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java

cached() { sed -n "s/^$1:INTERNAL=//p" build/release/CMakeCache.txt; }
sample_jar=$(cached QUORBEL_SAMPLE_JAR)
if [ -z "$sample_jar" ]; then
  cmake --build --preset release --target quorbel_demo
  exec ./build/release/host/app/quorbel_demo "$out"
fi

cmake --build --preset release --target quorbel_sample
# The demo town, when it could be fetched (the app falls back to the small test town).
town=$(bash scripts/fetch_osm.sh || true)
opts=(-Djava.awt.headless=true -Xmx512m)
[ -n "$town" ] && opts+=("-Dquorbel.sample.osm=$town")
EGL_PLATFORM=surfaceless exec "$java" "${opts[@]}" -cp "$(cached QUORBEL_HOST_JAR):$sample_jar" \
  com.quorbel.sample.SampleApp "$out"
