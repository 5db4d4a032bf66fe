#!/usr/bin/env bash
# End-to-end test of kavrowin.exe under Wine on a virtual X display: a
# start-up macro edits and saves a file, typed keys edit and save another,
# a region goes through the clipboard and a shell command runs; the saved
# bytes and the exit statuses are checked.
# Usage: run_win32_e2e.sh DIR-OF-THE-WINDOWS-BUILD
# Exit status 77 (skipped) when wine, xvfb-run or the executables are missing.
set -u
win_build=${1:-}
exe=$win_build/kavrowin.exe
keys=$win_build/kavro_send_keys.exe
for tool in wine xvfb-run; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
if [ ! -f "$exe" ] || [ ! -f "$keys" ]; then
  echo "skipped: no Windows build in '$win_build'"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=${KAVRO_WINEPREFIX:-$win_build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cd "$work"
failures=0

check() { # name, expected exit status, actual, file, expected bytes (printf form)
  local name=$1 want_rc=$2 rc=$3 file=$4 want=$5
  if [ "$rc" != "$want_rc" ]; then
    echo "FAIL $name: exit status $rc, expected $want_rc"
    failures=$((failures + 1))
  elif ! cmp -s "$file" <(printf "$want"); then
    echo "FAIL $name: $file holds:"
    od -c "$file"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

# A start-up macro file given with @ reads, edits and saves a file, then leaves.
printf 'one\ntwo\n' > macro.txt
printf 'find-file "macro.txt"\ninsert-string "hello "\nsave-file\nexit-kavro\n' > edit.cmd
timeout 300 xvfb-run -a wine "$exe" @edit.cmd >/dev/null 2>&1
check "start-up macro" 0 $? macro.txt 'hello one\r\ntwo\r\n'

# Keys typed into the screen window: characters, Home, Delete, and the
# save and exit keys, through the key translation and the key queue.
printf 'one\r\ntwo\r\n' > keys.txt
timeout 300 xvfb-run -a wine "$keys" "$exe" keys.txt "=hi" "#36" "=X" "#46" "^X" "^S" "^X" "^C" >/dev/null 2>&1
check "typed keys" 0 $? keys.txt 'Xione\r\ntwo\r\n'

# A menu item runs its command through the command loop: "&Save" (23).
printf 'one\r\n' > menu.txt
timeout 300 xvfb-run -a wine "$keys" "$exe" menu.txt "=ab" "!23" "^X" "^C" >/dev/null 2>&1
check "menu item" 0 $? menu.txt 'abone\r\n'

# The modes dialog of "&Mode..." (48) sets VIEW: the typed text is refused
# and the editor leaves without a question.
printf 'one\r\n' > view.txt
timeout 300 xvfb-run -a wine "$keys" "$exe" view.txt "!48" "~285" "~1" "=zz" "^X" "^C" >/dev/null 2>&1
check "modes dialog" 0 $? view.txt 'one\r\n'

# An item added by the start-up file with bind-to-menu runs its command;
# a second path without '>' goes on from where the first left off, and
# unbind-menu takes it away again.
printf 'one\r\n' > added.txt
printf 'bind-to-menu save-file ">&Tools>&Store"\nbind-to-menu exit-kavro "&Leave"\nunbind-menu "&Leave"\nbind-to-menu exit-kavro "&Quit"\n' > menus.cmd
timeout 300 xvfb-run -a wine "$keys" "$exe" "@menus.cmd added.txt" "=cd" "!2048" "!2049" >/dev/null 2>&1
check "bound menu item" 0 $? added.txt 'cdone\r\n'

# The clipboard keeps a region and gives it back; a shell command runs
# through the command interpreter.
printf 'abc\r\n' > clip.txt
printf 'find-file "clip.txt"\nset-mark\nend-of-line\nclip-region\nend-of-file\ninsert-clip\nsave-file\nshell-command "echo hi>shell.txt"\nexit-kavro\n' > clip.cmd
timeout 300 xvfb-run -a wine "$exe" @clip.cmd >/dev/null 2>&1
rc=$?
check "clipboard" 0 $rc clip.txt 'abc\r\nabc\r\n'
check "shell command" 0 $rc shell.txt 'hi\r\n'

# No file left behind: no lock folder, no temporary files.
leftovers=$(ls -A | grep -v -x -e macro.txt -e edit.cmd -e keys.txt -e clip.txt -e clip.cmd -e shell.txt -e menu.txt -e added.txt -e menus.cmd -e view.txt)
if [ -n "$leftovers" ]; then
  echo "FAIL leftovers: $leftovers"
  failures=$((failures + 1))
fi
[ $failures -eq 0 ]
