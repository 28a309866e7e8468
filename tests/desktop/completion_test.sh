#!/usr/bin/env bash
# Bash completion as installed, driven the way bash drives it: every program
# completes each switch its usage text names (in the /X and -X forms where it
# takes both, long options as they are), and file names by the extensions it
# reads.
# Usage: completion_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
source "$SOURCE_DIR/tests/support/desktop_lib.sh"
zt_scratch
prefix="$ZT_SCRATCH/prefix"
zt_install "$prefix"
completions="$prefix/share/bash-completion/completions"
[ -f /usr/share/bash-completion/bash_completion ] || { zt_fail "bash-completion is not installed"; zt_finish; }

files="$ZT_SCRATCH/files"
mkdir -p "$files/folder"
touch "$files/film.zth" "$files/OLD.ZTH" "$files/shot.png" "$files/intro.zs" "$files/notes.txt" "$files/song.flac"

# Prints the candidates bash would offer for the command line "$@" (the last
# word being completed), one per line, sorted.
complete_words() {
  (cd "$files" && bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$0/$1"
    compopt() { :; }  # only meaningful inside a real completion
    COMP_WORDS=("${@:1}")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="${*:1}"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p "$1" | sed -E "s/.*-F ([^ ]+) .*/\\1/")
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$completions" "$@") | sort
}

expect_words() {  # expected (space-separated) -- command line...
  local expected=$1
  shift
  local got
  got=$(complete_words "$@" | tr '\n' ' ')
  [ "$got" = "$expected " ] || zt_fail "completing '$*': got '$got', expected '$expected'"
}

for program in "${ZT_PROGRAMS[@]}"; do
  [ -f "$completions/$program" ] || { zt_fail "no completion file for $program"; continue; }
  zt_help "$prefix/bin/$program"
  slash=$(complete_words "$program" / | tr '[:lower:]' '[:upper:]')
  dash=$(complete_words "$program" - | tr '[:lower:]' '[:upper:]')
  while read -r switch; do
    case $switch in
      "") ;;
      /?)  # programs with slash switches take each in both forms
        grep -qxF "$switch" <<<"$slash" || zt_fail "'$program /' does not offer $switch"
        grep -qxF -- "-${switch:1}" <<<"$dash" || zt_fail "'$program -' does not offer -${switch:1}"
        ;;
      *)
        grep -qxiF -- "$switch" <<<"$dash" || zt_fail "'$program -' does not offer $switch"
        ;;
    esac
  done < <(zt_help_switches <<<"$ZT_HELP_TEXT")
done

# ZanthC: "/" lists its switches, and only them.
expect_words '/# /$ /& /? /@ /A /B /C /D /E /F /G /H /I /J /K /L /M /N /O /P /Q /R /S /T /U /V /W /X /Y /Z' ZanthC /
expect_words '/n' ZanthC /n
# Input files by extension (any letter case), folders to look into; any
# name for the output.
expect_words 'OLD.ZTH film.zth folder shot.png' ZanthC ''
expect_words 'OLD.ZTH film.zth folder intro.zs notes.txt shot.png song.flac' ZanthC film.zth ''
expect_words 'OLD.ZTH film.zth folder' ZanthPlay film.zth ''
expect_words 'folder intro.zs' ZanthScr ''
expect_words 'folder intro.zs' zanthscr-open ''
expect_words 'OLD.ZTH film.zth folder song.flac' Audiox ''
# A hint file right after /@, a path that only starts like a switch.
expect_words '/@film.zth' ZanthC /@fi
expect_words '/@*film.zth' ZanthC '/@*fi'
expect_words '/tmp' ZanthC /tm
# Values of long options.
expect_words 'double interlace none' zthdump film.zth out --ymode ''
expect_words '--fast' ZanthPlay --f
expect_words '--confine' zanthscr-open --co
expect_words 'folder intro.zs' ZanthScr --confine --allow-execute setup ''
expect_words 'folder shot.png' zth-thumbnailer -s 128 film.zth ''
zt_finish
