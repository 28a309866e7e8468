#!/usr/bin/env bash
# Installs what the project needs on a Debian machine (as root) and builds it.
# Usage: scripts/setup.sh [preset ...]   (default preset: release)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ clang pkg-config libclang-rt-14-dev
          libsdl2-dev libsndfile1-dev libsamplerate0-dev libpng-dev libjpeg-dev
          libgif-dev libtiff-dev libgtest-dev libgmock-dev libbenchmark-dev
          libfftw3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done
