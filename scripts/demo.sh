#!/usr/bin/env bash
# Installs what is needed, builds the tool set and runs the demo: pictures
# drawn and compressed into a film with ZanthC, then a menu of mouse areas
# and keys that plays it (see demo/run.sh for --headless and --scripted).
# Without a display the demo runs headless, driven by demo/demo_events.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
bash demo/run.sh "$@"
