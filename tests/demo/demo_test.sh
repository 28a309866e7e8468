#!/usr/bin/env bash
# Runs demo/run.sh --headless against the build folder given and checks that
# the menu went the way demo/demo_events.txt drives it.
set -euo pipefail
build=${1:?usage: demo_test.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/zanth_demo_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "demo_test: $*" >&2; echo "--- output" >&2; cat "$work/log" >&2; exit 1; }

# Through a symbolic link to the build folder, as some people keep theirs.
ln -s "$(cd "$build" && pwd -P)" "$work/build"
ZANTH_BUILD=$work/build ZANTH_DEMO_DIR=$work/demo bash "$root/demo/run.sh" --headless >"$work/log" 2>&1 ||
  fail "demo/run.sh failed"
[ "$(grep -c '^Leave the Zanther demo?$' "$work/log")" = 2 ] || fail "the quit question was not asked twice"
! grep -q 'ZANTH_EVENTS:' "$work/log" || fail "the events file has bad lines"
! grep -q 'scripted input has run out' "$work/log" || fail "the demo waited for input that never came"
! grep -q '^\[message box\] Error' "$work/log" || fail "the script stopped with an error"
[ -s "$work/demo/last_screen.png" ] || fail "no snapshot of the last screen"
# The menu in its own bright colours: the title bar's blue behind white text.
colour() { convert "$work/demo/last_screen.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }
[ "$(colour 4 4)" = 2858B8 ] || fail "the title bar is #$(colour 4 4), not the menu's blue #2858B8"
convert "$work/demo/last_screen.png" -format %c histogram:info: | grep -q '#FFFFFF' ||
  fail "the menu shows no white"
if [ -n "$(find -L "$build" -type f -name ZanthC -perm -u+x 2>/dev/null | head -n 1)" ]; then
  [ -s "$work/demo/film.zth" ] || fail "ZanthC is built but made no film"
  ! grep -q 'without its film' "$work/log" || fail "the demo ran without its film"
fi
echo "demo_test: ok"
