#!/usr/bin/env bash
# The installed desktop files as a desktop uses them: the entries pass
# desktop-file-validate; after update-mime-database in a scratch
# XDG_DATA_HOME, xdg-mime names our types for a .zth (also by its signature
# alone) and a .zs, and our entries as their handlers; each entry's Exec line,
# run as a file manager runs it, plays the film, runs the script in its own
# folder, and makes a thumbnail of the requested size.
# Usage: desktop_files_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
source "$SOURCE_DIR/tests/support/desktop_lib.sh"
zt_scratch
prefix="$ZT_SCRATCH/prefix"
zt_install "$prefix"
share="$prefix/share"
export PATH="$prefix/bin:$PATH" ZANTH_HEADLESS=1

for entry in "$share"/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || zt_fail "desktop-file-validate $(basename "$entry"): $out"
  [ -z "$out" ] || zt_fail "desktop-file-validate $(basename "$entry") warns: $out"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || zt_fail "$(basename "$entry"): icon $icon is not installed"
done

# A film: three black frames, then a picture.
films="$ZT_SCRATCH/films"
mkdir -p "$films"
for i in 1 2 3; do convert -size 64x48 xc:black "$films/f000$i.png"; done
for i in 4 5 6; do convert -size 64x48 gradient:yellow-blue -fill red -draw "rectangle 8,8 30,30" "$films/f000$i.png"; done
(cd "$films" && ZanthC "f????.png*1-6" film.zth /F10 /O /#0 >/dev/null) || zt_fail "ZanthC could not make the film"
cp "$films/film.zth" "$films/film"  # no extension: only the signature tells
printf 'VARSET A 1\n' >"$films/intro.zs"
printf 'plain words\n' >"$films/notes.txt"

# File types, with a desktop-neutral xdg-mime (no desktop's own tools).
data="$ZT_SCRATCH/data"
mkdir -p "$data/mime/packages" "$data/applications"
cp "$share/mime/packages/zanther.xml" "$data/mime/packages/"
out=$(update-mime-database "$data/mime" 2>&1) || zt_fail "update-mime-database rejects zanther.xml: $out"
cp "$share"/applications/*.desktop "$data/applications/"
update-desktop-database "$data/applications" >/dev/null 2>&1 || zt_fail "update-desktop-database failed"
xdg() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u XDG_SESSION_DESKTOP -u KDE_FULL_SESSION \
    -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID -u DISPLAY \
    XDG_DATA_HOME="$data" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$ZT_SCRATCH/config" xdg-mime "$@"
}
expect_type() {  # file type
  local got
  got=$(xdg query filetype "$films/$1")
  [ "$got" = "$2" ] || zt_fail "xdg-mime query filetype $1: '$got', expected '$2'"
}
expect_type film.zth video/x-zanther
expect_type film video/x-zanther
expect_type intro.zs text/x-zanthscript
expect_type notes.txt text/plain
expect_default() {  # type entry
  local got
  got=$(xdg query default "$1")
  [ "$got" = "$2" ] || zt_fail "xdg-mime query default $1: '$got', expected '$2'"
}
expect_default video/x-zanther zanthplay.desktop
expect_default text/x-zanthscript zanthscr.desktop

# The Exec line of an entry with its field codes filled in ($2 for %f, %F,
# %i, %o, %s in turn), run from the home folder as a desktop would.
run_exec() {  # file key=value ...
  local line
  line=$(sed -n 's/^Exec=//p' "$1")
  shift
  local pair
  for pair in "$@"; do line=${line//${pair%%=*}/${pair#*=}}; done
  (cd "$ZT_SCRATCH" && eval "$line")
}

# ZanthPlay plays the film.
out=$(run_exec "$share/applications/zanthplay.desktop" "%F=$(printf '%q' "$films/film.zth")" 2>&1) ||
  zt_fail "the ZanthPlay entry failed: $out"
grep -q "frames shown" <<<"$out" || zt_fail "the ZanthPlay entry did not play the film: $out"

# ZanthScr runs a script in its own folder, confined: it reads files there by
# relative names (a folder with a blank in its name, as users have), and what
# it writes by a relative name goes to the title's own folder under
# $XDG_DATA_HOME/zanth/titles, not into the real folder.
title="$ZT_SCRATCH/my title"
mkdir -p "$title"
printf 'hello\n' >"$title/data.txt"
cat >"$title/go.zs" <<'ZS'
FILEOPEN In 'data.txt'
FILEREAD Line In
FILECLOSE In
FILECREATE Out 'written.txt'
FILEWRITE Out '%Line% again'
FILECLOSE Out
ZS
XDG_DATA_HOME="$data" run_exec "$share/applications/zanthscr.desktop" "%f=$(printf '%q' "$title/go.zs")" \
  >/dev/null 2>"$ZT_SCRATCH/scr.err" || zt_fail "the ZanthScr entry failed: $(cat "$ZT_SCRATCH/scr.err")"
written=("$data"/zanth/titles/*/title/written.txt)
# (script files are written with Windows line ends)
[ "$(tr -d '\r' <"${written[0]}" 2>/dev/null)" = "hello again" ] ||
  zt_fail "the script did not run in its folder: $(ls -R "$data/zanth" 2>&1) $(cat "$ZT_SCRATCH/scr.err")"
[ ! -e "$title/written.txt" ] || zt_fail "the script started from the desktop entry was not confined"

# The thumbnailer entry: our type, the size asked for, the aspect kept.
thumbnailer="$share/thumbnailers/zanther.thumbnailer"
grep -qx 'MimeType=video/x-zanther;' "$thumbnailer" || zt_fail "the thumbnailer entry is not for video/x-zanther"
grep -qx '\[Thumbnailer Entry\]' "$thumbnailer" || zt_fail "the thumbnailer entry has no [Thumbnailer Entry] group"
run_exec "$thumbnailer" "%s=256" "%i=$(printf '%q' "$films/film.zth")" "%o=$(printf '%q' "$ZT_SCRATCH/thumb.png")" ||
  zt_fail "the thumbnailer entry failed"
size=$(identify -format '%m %wx%h' "$ZT_SCRATCH/thumb.png" 2>&1)
[ "$size" = "PNG 256x192" ] || zt_fail "thumbnail: '$size', expected a PNG of 256x192"
zt_finish
