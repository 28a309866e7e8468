#!/usr/bin/env bash
# Builds the release and the sanitizer builds (and the web player, for its
# tests in the release build) and runs the whole test suite in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release asan web
export ZANTH_HEADLESS=1
status=0
ctest --preset release || status=1
ctest --preset asan || status=1
exit $status
