#!/usr/bin/env bash
# Runs one of the web tests (a Python unittest file beside this script) with
# Debian's Python, which has selenium. Skips (77) when the web build or its
# tools are missing: `bash scripts/setup.sh web` installs and builds them.
set -euo pipefail
test=$1 source=$2 web=$3
shift 3
for need in node /usr/bin/python3; do
  command -v "$need" >/dev/null || { echo "skipped: $need is not installed (bash scripts/setup.sh web)"; exit 77; }
done
if [ ! -f "$web/zanth.js" ] || [ ! -f "$web/index.html" ]; then
  echo "skipped: no web build in $web (bash scripts/setup.sh web, or bash scripts/web.sh --build-only)"
  exit 77
fi
if [ "$test" != wasm_decoder_test.py ]; then
  for need in /usr/bin/chromium /usr/bin/chromedriver; do
    [ -x "$need" ] || { echo "skipped: $need is not installed (bash scripts/setup.sh web)"; exit 77; }
  done
fi
export NODE_PATH=/usr/share/nodejs
exec /usr/bin/python3 "$(dirname "$0")/$test" "$source" "$web" "$@"
