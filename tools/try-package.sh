#!/usr/bin/env bash
# Makes the Debian package, installs it into a fresh Debian root and runs the
# installed editor there: its version, a C file in batch mode (CMODE and the
# greeting come from the shipped kavro.rc), the help on M-?, the editor
# alternative, and that removing the package takes the alternative away.
# usage: tools/try-package.sh [BUILD_DIR]   (default: build-package)
# FRESH_DEBIAN names the fresh-root tool when it is not ../shared/tools/fresh-debian.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-package}

fresh=${FRESH_DEBIAN:-}
for candidate in "$here/../shared/tools/fresh-debian.sh" "$here/../../shared/tools/fresh-debian.sh"; do
  [ -n "$fresh" ] || { [ -x "$candidate" ] && fresh=$candidate; } || true
done
[ -n "$fresh" ] || { echo "try-package: no fresh-debian.sh (set FRESH_DEBIAN)"; exit 2; }

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRO_TESTS=OFF -DKAVRO_BENCH=OFF
cmake --build "$build"
rm -f "$build"/kavrowrite_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/kavrowrite_*.deb)
dpkg-deb --info "$deb"

# The fresh root is made from a git repository: the package travels in one.
carrier=$(mktemp -d /tmp/kavro-deb.XXXXXX)
trap 'rm -rf "$carrier"' EXIT
git -C "$carrier" init -q
cp "$deb" "$carrier/"
git -C "$carrier" add .
git -C "$carrier" -c user.name=kavro -c user.email=kavro@localhost commit -qm "the package"

"$fresh" "$carrier" '
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q ./kavrowrite_*.deb || { apt-get update -q && apt-get install -y -q ./kavrowrite_*.deb; }
dpkg -s kavrowrite | grep -E "^(Package|Version|Depends):"
command -v kavro
kavro --version
test -f /usr/share/man/man1/kavro.1.gz
test -f /usr/share/doc/kavrowrite/copyright
zcat /usr/share/doc/kavrowrite/changelog.gz | head -n 1
update-alternatives --query editor | grep "^Alternative: /usr/bin/kavro"
mkdir -p /tmp/try && cd /tmp/try && printf "int main()\n" > prog.c
HOME=/tmp/try kavro --batch --dump-screen prog.c </dev/null >screen 2>messages
grep "(CMODE)" screen
grep "F1 or M-? shows the help" messages
printf "\033?" | HOME=/tmp/try kavro --batch --dump-screen prog.c >help
grep "Kavrowrite: the help file" help
apt-get remove -y -q kavrowrite >/dev/null
! update-alternatives --query editor 2>/dev/null | grep "^Alternative: /usr/bin/kavro"
echo "kavrowrite: installed, ran and was removed in a fresh Debian root"
'
