#!/usr/bin/env bash
# Builds the tool set and runs the demo script with ZanthScr.
# Without a display (or with ZANTH_HEADLESS=1) the player runs headless and
# its message boxes are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
out=build/demo
rm -rf "$out"
mkdir -p "$out"
cp demo/*.zs "$out"/
cd "$out"
echo "--- ZanthC: 48 generated pictures become a Zanther file, which ZanthPlay then plays"
../release/tools/zanthc/ZanthCDemoFrames .
../release/tools/zanthc/ZanthC "frame???.bmp*1-48" film.zth /F12 /O
../release/tools/zanthplay/ZanthPlay film.zth
../release/player/ZanthScr demo.zs
echo "--- demo_report.txt"
cat demo_report.txt
echo "--- demo_trace.log (the script's debug trace)"
cat demo_trace.log
