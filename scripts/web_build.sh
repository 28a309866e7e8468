#!/usr/bin/env bash
# Builds the web player into build/web/: the decoder as WebAssembly (Debian's
# emscripten, offline) and the static page from web/. Needs the packages that
# scripts/setup.sh installs for the "web" preset.
set -euo pipefail
cd "$(dirname "$0")/.."
# emscripten's JS optimiser finds its node modules there when node is not Debian's.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f build/web-wasm/build.ninja ]; then
  emcmake cmake -S web -B build/web-wasm -G Ninja >/dev/null
fi
cmake --build build/web-wasm -j "$(nproc)"
mkdir -p build/web
cp web/index.html web/style.css web/page.js web/zanth_index.js web/zanth_player.js web/zanth_audio.js web/zanth_worklet.js build/web/
cp build/web-wasm/zanth.js build/web-wasm/zanth.wasm build/web/
echo "web player built in build/web/"
