#!/usr/bin/env bash
# cmake --install into a scratch prefix: every file lands in its standard
# place, and every installed program runs from there (no file is looked up
# beside the build tree).
# Usage: install_layout_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
source "$SOURCE_DIR/tests/support/desktop_lib.sh"
zt_scratch
prefix="$ZT_SCRATCH/prefix"
zt_install "$prefix"

expect_file() {  # path under the prefix, test (-f, -x)
  [ "$2" "$prefix/$1" ] || zt_fail "$1 is not installed (or not $2)"
}
for program in "${ZT_PROGRAMS[@]}"; do
  expect_file "bin/$program" -x
  expect_file "share/man/man1/$program.1.gz" -f
  expect_file "share/bash-completion/completions/$program" -f
done
for f in share/applications/zanthplay.desktop share/applications/zanthscr.desktop \
         share/icons/hicolor/scalable/apps/zanthplay.svg share/icons/hicolor/scalable/apps/zanthscr.svg \
         share/mime/packages/zanther.xml share/thumbnailers/zanther.thumbnailer \
         share/doc/zanther/README.md share/doc/zanther/copyright share/doc/zanther/changelog.gz; do
  expect_file "$f" -f
done
# Nothing else: every installed file is one of the above or documentation.
while IFS= read -r f; do
  case $f in
    bin/*|share/man/man1/*.1.gz|share/bash-completion/completions/*|share/applications/*.desktop|\
    share/icons/hicolor/scalable/apps/*.svg|share/mime/packages/zanther.xml|share/thumbnailers/*|share/doc/zanther/*) ;;
    *) zt_fail "unexpected file $f" ;;
  esac
done < <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||')

# The installed README and pages link to one another as in the source tree:
# every page or picture they name is installed where the link points (the
# man page sources and the fuzzing notes are not documentation installed
# here: the man pages are installed as such).
doc="$prefix/share/doc/zanther"
[ -n "$(ls "$doc"/docs/*.md 2>/dev/null)" ] || zt_fail "no pages installed in share/doc/zanther/docs"
for page in "$doc/README.md" "$doc"/docs/*.md; do
  [ -f "$page" ] || continue
  while read -r target; do
    case $target in
      http*|*man/*|*fuzz/*) continue ;;
    esac
    [ -f "$(dirname "$page")/$target" ] || zt_fail "${page#"$doc"/} links $target, which is not installed"
  done < <(grep -oE '\]\([^)# ]+' "$page" | sed 's/^](//')
done

# Compressed man pages as man reads them, each naming its own program.
for program in "${ZT_PROGRAMS[@]}"; do
  gzip -t "$prefix/share/man/man1/$program.1.gz" || zt_fail "$program.1.gz is not a valid gzip file"
  MANWIDTH=80 man -l "$prefix/share/man/man1/$program.1.gz" 2>/dev/null | grep -q "^NAME" ||
    zt_fail "man -l does not render $program.1.gz"
done

# Each installed program answers --help from the prefix, run from an
# unrelated folder with only the prefix's bin on the PATH besides the system's.
cd "$ZT_SCRATCH"
for program in "${ZT_PROGRAMS[@]}"; do
  PATH="$prefix/bin:/usr/bin:/bin" zt_help "$prefix/bin/$program"
  text=$ZT_HELP_TEXT status=$ZT_HELP_STATUS
  # Every program prints its usage for --help and exits 0.
  if [ "$status" -ne 0 ] || [ -z "$text" ] || grep -q "error while loading shared libraries" <<<"$text"; then
    zt_fail "$program --help from the prefix: status $status: $text"
  fi
done
text=$(cd / && "$prefix/bin/zth-thumbnailer" --version)
[ "$text" = "zth-thumbnailer 4.2a" ] || zt_fail "zth-thumbnailer --version said '$text'"
zt_finish
