#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the sample app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorbel_demo
out=${1:-build/demo-out}
./build/release/host/app/quorbel_demo "$out"
