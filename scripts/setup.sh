#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Run as root it calls apt-get; otherwise it prints the line to run and stops.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang
  openjdk-17-jdk-headless
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcairo2-dev liblua5.1-0-dev libjansson-dev libcjson-dev
  zlib1g-dev libminizip-dev libexpat1-dev libxml2-dev libpng-dev
  libosmium2-dev libprotozero-dev libbz2-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libcpp-httplib-dev libssl-dev
  libicu-dev
  fonts-dejavu-core fonts-wqy-microhei
  libxerial-sqlite-jdbc-java libxerial-sqlite-jdbc-jni
)

missing=()
# npm fetches the demo town; machines that bring their own Node.js keep it.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(npm)
fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The demo's town (OpenStreetMap data) is fetched into .cache/osm/ once; tests
# use a small committed extract, so a failed fetch stops nothing.
fetch_town() { bash "$(dirname "$0")/fetch_osm.sh" >/dev/null || true; }

if [ ${#missing[@]} -eq 0 ]; then
  fetch_town
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "  apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
fetch_town
