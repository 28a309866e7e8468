#!/usr/bin/env bash
# Builds the tool set and runs the demo: makes a video and plays it with ZanthScr.
# Without a display (or with ZANTH_HEADLESS=1) the player runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
out=build/demo
mkdir -p "$out"
cp demo/*.zs "$out"/
cd "$out"
../release/player/ZanthScr demo.zs
