#!/usr/bin/env bash
# Installs the build under a prefix with cmake --install, moves the prefix
# elsewhere, and runs the moved copy: it finds its start-up file (a C file
# gets CMODE, the greeting shows) and its help file (M-? shows it).
# usage: install_relocated.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kavro-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/kavro share/kavro/kavro.rc share/kavro/kavro.hlp share/man/man1/kavro.1.gz \
         share/doc/kavrowrite/copyright share/doc/kavrowrite/changelog.gz; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Compressed whole, with no time in the gzip header (bytes 4 to 7).
for f in share/man/man1/kavro.1.gz share/doc/kavrowrite/changelog.gz; do
  gzip -t "$work/prefix/$f"
  [ "$(od -An -tu4 -j4 -N4 "$work/prefix/$f" | tr -d ' ')" = 0 ] || { echo "timestamped: $f"; exit 1; }
done
mv "$work/prefix" "$work/moved"

mkdir "$work/home" "$work/files"
printf 'int main()\n' >"$work/files/prog.c"
cd "$work/files"
run() { env -i HOME="$work/home" PATH=/usr/bin:/bin "$work/moved/bin/kavro" --batch --dump-screen "$@"; }

run prog.c </dev/null >screen 2>messages
grep -q '(CMODE)' screen || { echo "no CMODE:"; cat screen; exit 1; }
grep -q 'F1 shows the help' messages || { echo "no greeting:"; cat messages; exit 1; }

printf '\033?' | run prog.c >screen 2>messages
grep -q 'Kavrowrite: the help file' screen || { echo "no help:"; cat screen messages; exit 1; }
echo "the moved copy found its start-up and help files"
