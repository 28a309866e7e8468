#!/usr/bin/env bash
# Decoding speed of the web build (WebAssembly under node) beside the native
# decoder, on the decode benchmark's footage, each frame turned into RGBA as
# the page does. Needs the release build (bench_web_native) and the web build
# (scripts/web.sh --build-only).
#
#   bash bench/web/bench_web.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
native=build/release/bench/web/bench_web_native
[ -x "$native" ] || { echo "build bench_web_native first (cmake --build build/release --target bench_web_native)" >&2; exit 1; }
[ -f build/web/zanth.js ] || { echo "build the web player first (bash scripts/web.sh --build-only)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
nice -n 10 "$native" "$dir" > "$dir/native.txt"
NODE_PATH=/usr/share/nodejs nice -n 10 node --no-experimental-fetch bench/web/web_bench_wasm.js build/web/zanth.js \
  "$dir"/footage_320x240.zth "$dir"/footage_640x480.zth > "$dir/wasm.txt"
printf '%-22s %10s %10s %10s %14s\n' film scalar simd wasm "wasm/scalar"
for film in footage_320x240.zth footage_640x480.zth; do
  scalar=$(awk -v f=$film '$1 == f && $2 == "scalar" {print $3}' "$dir/native.txt")
  simd=$(awk -v f=$film '$1 == f && $2 == "simd" {print $3}' "$dir/native.txt")
  wasm=$(awk -v f=$film '$1 == f {print $3}' "$dir/wasm.txt")
  printf '%-22s %10s %10s %10s %14s\n' "$film" "$scalar" "${simd:--}" "$wasm" "$(awk -v a="$wasm" -v b="$scalar" 'BEGIN {printf "%.2f", a / b}')"
done
echo "(frames per second, decode + RGBA; native scalar and SIMD kernels, wasm under node $(node --version))"
