#!/usr/bin/env bash
# Installs what the project needs on a Debian machine (as root) and builds it.
# Usage: scripts/setup.sh [preset ...]   (default preset: release; others: asan, fuzz, web)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release)

packages=(cmake ninja-build g++ pkg-config
          libsdl2-dev libx11-dev libsndfile1-dev libsamplerate0-dev libpng-dev libjpeg-dev
          libgif-dev libtiff-dev libgtest-dev libgmock-dev libbenchmark-dev
          libfftw3-dev libimagequant-dev
          xvfb xauth xdotool x11-utils imagemagick gifsicle flac opus-tools vorbis-tools parallel
          espeak-ng neverball-data)
packages+=(libmd-dev)   # zthdump --md5: the frame checksums
# Installation, man pages, desktop files, completion and the Debian package, as their tests check them.
packages+=(groff-base man-db desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl bash-completion dpkg-dev lintian file)
packages+=(libfluidsynth-dev timgm6mb-soundfont)   # MCISENDSTRING's sequencer: MIDI synthesizer and its SoundFont
packages+=(libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg)   # films in and out; ffmpeg makes and judges the tests' films
# The true-colour photograph that bench/quantise measures the palette maker on.
packages+=(lomiri-wallpapers-16.04)
packages+=(libkissfft-dev)   # the web build's FFT; the native build checks it against FFTW
packages+=(webp libwebp-dev gnuplot-nox)   # bench/compressor: animated WebP (img2webp, WebPAnimDecoder) and the plot
# The fuzz preset builds with clang and libFuzzer.
for preset in "${presets[@]}"; do
  if [ "$preset" = fuzz ]; then packages+=(clang libclang-rt-14-dev); fi
  # The web player (scripts/web.sh) and its tests: emscripten (with its
  # prebuilt cache, offline) and headless Chromium driven by selenium; about
  # 1.2 GB, so only when asked for.
  if [ "$preset" = web ]; then packages+=(emscripten nodejs chromium chromium-driver python3-selenium); fi
done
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

for preset in "${presets[@]}"; do
  if [ "$preset" = web ]; then
    bash scripts/web_build.sh
    continue
  fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done
