#!/usr/bin/env bash
# Exact seeks in the page (headless Chromium) on the seek benchmark's long
# film (bench/seek/long_film.h): a 10-minute 640x480 film at 15 frames a
# second by default, without and with restart points. Needs the release
# build (bench_web_long_film), the web build (scripts/web.sh --build-only) and
# the web test tools (bash scripts/setup.sh web).
#
#   bash bench/web/bench_seek_web.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/../.."
maker=build/release/bench/web/bench_web_long_film
[ -x "$maker" ] || { echo "build bench_web_long_film first (cmake --build --preset release --target bench_web_long_film)" >&2; exit 1; }
[ -f build/web/zanth.js ] || { echo "build the web player first (bash scripts/web.sh --build-only)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for kind in "" --restart-points; do
  echo "== the long film ${kind:+with restart points (--restart-points)}"
  "$maker" "$dir/long.zth" "${1:-10}" $kind >&2
  /usr/bin/python3 bench/web/seek_page_bench.py build/web "$dir/long.zth"
done
