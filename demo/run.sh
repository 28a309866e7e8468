#!/usr/bin/env bash
# Runs the demo with an already built tree: draws the film's pictures,
# compresses them into film.zth with ZanthC and starts the menu (demo.zs)
# in build/demo.
#
#   demo/run.sh               in a window when there is a display, else headless
#   demo/run.sh --headless    without a window, driven by demo/demo_events.txt
#   demo/run.sh --scripted    in the window, driven by demo/demo_events.txt
#
# ZANTH_BUILD (default build/release) and ZANTH_DEMO_DIR (default build/demo)
# choose the folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The build folder may be a symbolic link (or hold them): find follows links.
build=$(cd "${ZANTH_BUILD:-$root/build/release}" && pwd -P)
out=${ZANTH_DEMO_DIR:-$root/build/demo}
mode=auto
for arg in "$@"; do
  case "$arg" in
    --headless) mode=headless ;;
    --scripted) mode=scripted ;;
    *) echo "usage: demo/run.sh [--headless | --scripted]" >&2; exit 2 ;;
  esac
done
if [ "$mode" = auto ]; then
  if [ "${ZANTH_HEADLESS:-}" = 1 ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=headless; else mode=window; fi
fi

player=$build/player/ZanthScr
[ -x "$player" ] || { echo "demo: $player is not built (run scripts/demo.sh)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
cp "$root/demo/demo.zs" "$out/"

echo "== drawing the film's pictures"
if bash "$root/demo/make_pictures.sh" "$out/pictures"; then
  zanthc=$(find -L "$build" -type f -name ZanthC -perm -u+x 2>/dev/null | head -n 1)
  if [ -n "$zanthc" ]; then
    # /Q200 /I10: the film's colours in palette entries 10 to 209, out of the menu's way.
    echo "== compressing them with ZanthC into film.zth"
    (cd "$out" && "$zanthc" "pictures/frame???.png*1-24" film.zth /F12 /L-1 /O /#1 /Q200 /I10) ||
      echo "demo: ZanthC failed; the menu runs without its film (the film button only beeps)"
  else
    echo "demo: ZanthC is not built in $build; the menu runs without its film (the film button only beeps)"
  fi
else
  echo "demo: no pictures; the menu runs without its film (the film button only beeps)"
fi

echo "== the menu ($mode)"
case "$mode" in
  headless)
    export ZANTH_HEADLESS=1 ZANTH_EVENTS="$root/demo/demo_events.txt" ZANTH_SNAPSHOT="$out/last_screen.png" ;;
  scripted)
    export ZANTH_EVENTS="$root/demo/demo_events.txt" ZANTH_SNAPSHOT="$out/last_screen.png" ;;
  window)
    export ZANTH_SNAPSHOT="$out/last_screen.png" ;;
esac
(cd "$out" && "$player" demo.zs)
echo "== done in $out:"
[ -f "$out/film.zth" ] && echo "   film.zth         the film ($(stat -c %s "$out/film.zth") bytes), playable with ZanthScr or ZanthPlay"
[ -f "$out/last_screen.png" ] && echo "   last_screen.png  the screen as the demo left it"
exit 0
