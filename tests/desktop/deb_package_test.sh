#!/usr/bin/env bash
# The Debian package as a user and an archive see it: built by CPack from
# the build tree, its contents and control fields inspected, lintian without
# errors, its dependencies those of its programs' libraries, installed into a
# fresh root where the programs run, and removed without leaving a file.
# Usage: deb_package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
source "$SOURCE_DIR/tests/support/desktop_lib.sh"
zt_scratch
for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf; do
  command -v "$tool" >/dev/null || { zt_fail "$tool is not installed"; zt_finish; }
done

out=$(cd "$ZT_SCRATCH" && cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$ZT_SCRATCH/pkg" 2>&1) ||
  { zt_fail "cpack failed: $out"; zt_finish; }
debs=("$ZT_SCRATCH"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { zt_fail "cpack made no single .deb: ${debs[*]}"; zt_finish; }
deb=${debs[0]}
[ "$(basename "$deb")" = "zanther_4.2a_$(dpkg --print-architecture).deb" ] || zt_fail "package file name $(basename "$deb")"

# Contents: where Debian puts each kind of file, owned by root.
listing=$(dpkg-deb -c "$deb") || zt_fail "dpkg-deb -c cannot read the package"
expect_entry() {  # mode-prefix path
  grep -qE "^$1 root/root +[0-9]+ [0-9-]+ [0-9:]+ \./$2\$" <<<"$listing" || zt_fail "the package lacks $2 ($1)"
}
for program in "${ZT_PROGRAMS[@]}"; do
  expect_entry -rwxr-xr-x "usr/bin/$program"
  expect_entry -rw-r--r-- "usr/share/man/man1/$program.1.gz"
  expect_entry -rw-r--r-- "usr/share/bash-completion/completions/$program"
done
for f in usr/share/applications/zanthplay.desktop usr/share/applications/zanthscr.desktop \
         usr/share/mime/packages/zanther.xml usr/share/thumbnailers/zanther.thumbnailer \
         usr/share/icons/hicolor/scalable/apps/zanthplay.svg usr/share/doc/zanther/copyright \
         usr/share/doc/zanther/changelog.gz; do
  expect_entry -rw-r--r-- "$f"
done
bad=$(grep -vE ' root/root ' <<<"$listing")
[ -z "$bad" ] || zt_fail "entries not owned by root: $bad"

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = zanther ] || zt_fail "Package is not zanther"
[ "$(dpkg-deb -f "$deb" Version)" = 4.2a ] || zt_fail "Version is not 4.2a"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6 (>= ' <<<"$depends" || zt_fail "Depends has no versioned libc6: $depends"

# Every shared library a program is linked with comes from a package it
# depends on, and every package it depends on provides one of them.
unpacked="$ZT_SCRATCH/unpacked"
dpkg-deb -x "$deb" "$unpacked"
libraries=()
for program in "$unpacked"/usr/bin/*; do
  file -b "$program" | grep -q ELF || continue
  # The libraries it names itself (not those its libraries load in turn),
  # where the loader finds them.
  resolved=$(ldd "$program")
  for name in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v n="$name" '$1 == n && $2 == "=>" { print $3 }' <<<"$resolved")
    [ -n "$path" ] && libraries+=("$(readlink -f "$path")") || zt_fail "$(basename "$program") needs $name, which is not found"
  done
done
mapfile -t libraries < <(printf '%s\n' "${libraries[@]}" | sort -u)
# One query for all of them (dpkg -S is slow); a library found under its
# merged-/usr name is looked up under the other one too.
aliases=()
for lib in "${libraries[@]}"; do
  aliases+=("$lib")
  case $lib in /usr/lib/*) aliases+=("${lib#/usr}") ;; /lib/*) aliases+=("/usr$lib") ;; esac
done
needed=()
mapfile -t needed < <(dpkg -S "${aliases[@]}" 2>/dev/null | cut -d: -f1 | tr ',' '\n' | sed 's/^ *//')
mapfile -t needed < <(printf '%s\n' "${needed[@]}" | sort -u)
declared=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *([^ ]+).*/\1/' | sort -u)
for p in "${needed[@]}"; do
  grep -qx "$p" <<<"$declared" || zt_fail "the programs are linked with a library of $p, which Depends does not name"
done
for p in $declared; do
  printf '%s\n' "${needed[@]}" | grep -qx "$p" || zt_fail "Depends names $p, which no program needs"
done
# The dependencies can be met on this system.
out=$(apt-get install -s --no-install-recommends "$deb" 2>&1) || zt_fail "apt cannot install the package: $out"

# lintian: errors fail; warnings are shown.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ')
[ -z "$report" ] || echo "$report"
errors=$(grep '^E: ' <<<"$report")
[ -z "$errors" ] || zt_fail "lintian errors: $errors"

# Installed into a fresh root with dpkg, the programs run from there (with
# this system's libraries), and removal leaves nothing but dpkg's own files.
root="$ZT_SCRATCH/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() {
  dpkg --root="$root" --log="$ZT_SCRATCH/dpkg.log" "$@" >"$ZT_SCRATCH/dpkg.out" 2>&1 ||
    zt_fail "dpkg $*: $(cat "$ZT_SCRATCH/dpkg.out")"
}
# (The fresh root holds no libraries, so the dependencies cannot be met
# there; and a container's dpkg may be told to leave out documentation,
# which this root should have.)
dpkg_root --force-depends --path-include='*' -i "$deb"
dpkg-query --root="$root" -W -f='${Status}' zanther 2>/dev/null | grep -q "install ok installed" ||
  zt_fail "dpkg does not list zanther as installed"
for program in "${ZT_PROGRAMS[@]}"; do
  [ -x "$root/usr/bin/$program" ] || { zt_fail "$program is not installed in the fresh root"; continue; }
  PATH="$root/usr/bin:$PATH" zt_help "$root/usr/bin/$program"
  [ "$ZT_HELP_STATUS" -eq 0 ] && [ -n "$ZT_HELP_TEXT" ] || zt_fail "$program from the package: status $ZT_HELP_STATUS: $ZT_HELP_TEXT"
done
# A picture it knows (a text file is a problem report, which exits 1).
(cd "$ZT_SCRATCH" && "$root/usr/bin/zthinfo" "$root/usr/share/doc/zanther/docs/compressor_curves.png" >/dev/null) ||
  zt_fail "zthinfo from the package cannot report on a file"
MANWIDTH=80 man -l "$root/usr/share/man/man1/ZanthC.1.gz" 2>/dev/null | grep -q '^NAME' || zt_fail "the installed ZanthC page does not render"

dpkg_root -P zanther
left=$(cd "$root" && find . -mindepth 1 \( -path ./var -prune \) -o -print)
[ -z "$left" ] || zt_fail "left behind after removal: $left"
left=$(cd "$root/var" && find . -mindepth 1 -not -path './lib' -not -path './lib/dpkg*' -not -path './log')
[ -z "$left" ] || zt_fail "left behind under var after removal: $left"
if dpkg-query --root="$root" -W -f='${Status}' zanther 2>/dev/null | grep -q installed; then
  zt_fail "dpkg still lists zanther after purging it"
fi
zt_finish
