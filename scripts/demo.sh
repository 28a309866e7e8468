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
../release/player/ZanthScr demo.zs
echo "--- demo_report.txt"
cat demo_report.txt
echo "--- demo_trace.log (the script's debug trace)"
cat demo_trace.log
