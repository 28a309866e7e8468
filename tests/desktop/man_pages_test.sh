#!/usr/bin/env bash
# The man pages: one per installed program, each renders without a single
# groff warning, has the sections a reader looks for, and names every switch
# the program's own usage text names (so the two cannot drift apart).
# Usage: man_pages_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
source "$SOURCE_DIR/tests/support/desktop_lib.sh"
zt_scratch
prefix="$ZT_SCRATCH/prefix"
zt_install "$prefix"

pages="$SOURCE_DIR/docs/man"
for program in "${ZT_PROGRAMS[@]}"; do
  page="$pages/$program.1"
  [ -f "$page" ] || { zt_fail "no man page for $program"; continue; }
  warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] || zt_fail "groff -ww on $program.1: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || zt_fail "man --warnings on $program.1: $warnings"
  text=$(groff -man -Tascii -rLL=250n -rHY=0 -P-cbou "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || zt_fail "$program.1 has no $section section"
  done
  # NAME is "program - what it does", as whatis and apropos read it.
  grep -A1 '^NAME$' <<<"$text" | tail -1 | grep -qE "^ +$program - [a-z]" ||
    zt_fail "$program.1: NAME line is not '$program - ...'"
  # Every page the SEE ALSO section names exists.
  while read -r seen; do
    [ -f "$pages/$seen.1" ] || zt_fail "$program.1 refers to $seen(1), which has no page"
  done < <(sed -n '/^SEE ALSO$/,$p' <<<"$text" | grep '^ ' | grep -oE '[A-Za-z0-9-]+\(1\)' | sed 's/(1)//')
  # Every switch the usage text names is in the page.
  zt_help "$prefix/bin/$program"
  while read -r switch; do
    [ -n "$switch" ] || continue
    grep -qiP "$(zt_switch_pattern "$switch")" <<<"$text" ||
      zt_fail "$program --help names $switch, its man page does not"
  done < <(zt_help_switches <<<"$ZT_HELP_TEXT")
done

# The programs' environment variables are in their pages: those the player's
# libraries read in ZanthScr's, the compressor's in ZanthC's.
variables() {  # folders...
  (cd "$SOURCE_DIR" && grep -rhoE 'getenv\("ZANTH[A-Z_]*"\)|"ZANTH_DRIVE_"' "$@" --include='*.cpp' --include='*.h') |
    grep -oE 'ZANTH[A-Z_]*' | sort -u
}
for v in $(variables player display decoder platform); do
  grep -q "$v" "$pages/ZanthScr.1" || zt_fail "ZanthScr reads $v, its man page does not name it"
done
for v in $(variables compressor); do
  grep -q "$v" "$pages/ZanthC.1" || zt_fail "ZanthC reads $v, its man page does not name it"
done
zt_finish
