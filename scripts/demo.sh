#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the Java sample
# app (com.quorbel.sample.SampleApp) on OpenJDK 17.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorbel_sample
out=${1:-build/demo-out}
java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
cached() { sed -n "s/^$1:INTERNAL=//p" build/release/CMakeCache.txt; }
# The app reads the demo town from .cache/osm (set-up fetched it when it could;
# without it the app uses the small test town).
EGL_PLATFORM=surfaceless exec "$java" -Djava.awt.headless=true -Xmx512m -cp "$(cached QUORBEL_HOST_JAR):$(cached QUORBEL_SAMPLE_JAR)" \
  com.quorbel.sample.SampleApp "$out"
