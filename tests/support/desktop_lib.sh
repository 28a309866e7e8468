# Shared by the shell tests of the installed tool set (tests/desktop): the
# installation into a scratch prefix, the programs' usage texts and the
# switches they name, and failure bookkeeping. Source it; it expects
# BUILD_DIR (a configured and built tree) to be set.

ZT_PROGRAMS=(ZanthScr ZanthC ZanthPlay ZanthFR zthinfo Audiox Pictox QEL2EXE zthdump zth-thumbnailer zanthscr-open)
ZT_FAILURES=0

zt_fail() {
  echo "FAIL: $*" >&2
  ZT_FAILURES=$((ZT_FAILURES + 1))
}

zt_finish() {
  if [ "$ZT_FAILURES" -gt 0 ]; then
    echo "$ZT_FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# A scratch folder removed when the test ends.
zt_scratch() {
  ZT_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/zanth_desktop_XXXXXX")
  trap 'rm -rf "$ZT_SCRATCH"' EXIT
}

# Installs the build into the prefix $1, as a user would.
zt_install() {
  cmake --install "$BUILD_DIR" --prefix "$1" >"$ZT_SCRATCH/install.log" 2>&1 || {
    cat "$ZT_SCRATCH/install.log" >&2
    echo "cmake --install failed" >&2
    exit 1
  }
}

# What `program --help` says, standard output and standard error together
# (ZanthScr's usage is a message box, printed on standard error headless).
# Sets ZT_HELP_TEXT and ZT_HELP_STATUS (the exit status).
zt_help() {
  ZT_HELP_TEXT=$(ZANTH_HEADLESS=1 timeout 20 "$1" --help 2>&1 </dev/null)
  ZT_HELP_STATUS=$?
}

# The switches a usage text (standard input) names, one per line: "/X" for a
# one-letter switch written with a slash (any letter case: the programs do
# not distinguish), "-x" with a dash, "--name" for a long option. Only the
# form of a switch matters, not the wording around it: a word such as
# "[/Switches]", "add/remove" or "8-bit" names none. The short ways of asking
# for help ("-h", "-?") are left out: every program describes them with its
# --help entry, in whatever words its usage text chooses.
zt_help_switches() {
  tr -d '\r' | grep -oP '(?<![^\s\[(|,"'"'"'])(?:/[A-Za-z](?![A-Za-z])|/[?#@&$]|-[A-Za-z?](?![A-Za-z0-9])|--[a-z][a-z0-9-]*)' |
    grep -vxE -e '-h' -e '-\?' | sort -u
}

# A grep pattern (PCRE) that finds switch $1 as a word of a text.
zt_switch_pattern() {
  local s=$1 quoted
  quoted=$(printf '%s' "$s" | sed 's/[][\\.^$*+?(){}|/]/\\&/g')
  case $s in
    --*) printf '(?<![A-Za-z0-9-])%s(?![a-z0-9-])' "$quoted" ;;
    [/-][A-Za-z]) printf '(?<![A-Za-z0-9])%s(?![A-Za-z])' "$quoted" ;;
    *) printf '(?<![A-Za-z0-9])%s' "$quoted" ;;
  esac
}
