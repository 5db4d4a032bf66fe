#!/usr/bin/env bash
# End-to-end test of kavrowin.exe under Wine on a virtual X display of its
# own, in a Wine prefix of its own: start-up macros, typed keys, menu items,
# the dialogs, two screens arranged, the greying of menu items, the
# clipboard and external programs. The saved bytes, the exit statuses and
# what the driver reads back are checked.
# Usage: run_win32_e2e.sh DIR-OF-THE-WINDOWS-BUILD
# Exit status 77 (skipped) when wine, Xvfb or the executables are missing.
# Every run of the editor is guarded: it fails within about a minute with
# the reason, the test stops there, and it leaves no process and no file
# behind.
set -u
win_build=${1:-}
for tool in wine wineserver Xvfb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
if [ -z "$win_build" ] || [ ! -f "$win_build/kavrowin.exe" ] || [ ! -f "$win_build/kavro_send_keys.exe" ]; then
  echo "skipped: no Windows build in '$win_build'"
  exit 77
fi
win_build=$(cd "$win_build" && pwd)
exe=$win_build/kavrowin.exe
keys=$win_build/kavro_send_keys.exe

work=$(mktemp -d "${TMPDIR:-/tmp}/kavro-e2e.XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export KAVRO_GUARD_SECONDS=50
xvfb_pid=

cleanup() {
  # The driver ends an editor that overran its guard; what is left of Wine
  # then ends by itself, and wineserver -w waits for that.
  if [ -d "$WINEPREFIX" ]; then
    timeout 60 wineserver -w || echo "FAIL wine did not end within a minute"
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of the test's own: Xvfb picks a free number and writes it.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  timeout 0.1 tail -f /dev/null 2>/dev/null
done
if [ ! -s "$work/display" ]; then
  echo "FAIL the virtual display did not start"
  exit 1
fi
export DISPLAY=:$(cat "$work/display")

# The prefix is made before the first run, so that no editor run waits for it.
if ! timeout 180 wine wineboot -i >/dev/null 2>&1 || ! timeout 60 wineserver -w; then
  echo "FAIL the Wine prefix could not be made within three minutes"
  exit 1
fi

mkdir "$work/files"
cd "$work/files"
cp "$keys" sleeper.exe
ini=$WINEPREFIX/drive_c/windows/KAVRO.INI
failures=0

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

check() { # name, expected exit status, actual, file, expected bytes (printf form)
  local name=$1 want_rc=$2 rc=$3 file=$4 want=$5
  if [ "$rc" != "$want_rc" ]; then
    fail "$name: exit status $rc, expected $want_rc"
  elif ! cmp -s "$file" <(printf "$want"); then
    fail "$name: $file holds:"
    od -c "$file"
  else
    echo "ok $name"
  fi
}

# A run that overran its guard stops the test at once: the steps after it
# would only wait for their own guards. The trap removes what is left.
stop_on_guard() { # name of the run, its exit status
  case $2 in
  101 | 124 | 137)
    echo "FAIL $1 overran its guard (exit status $2); the test stops here"
    exit 1
    ;;
  esac
}

# The editor alone, with a start-up macro; the guard ends it after 60 s.
run_editor() {
  timeout -k 5 60 wine "$exe" "$@" >/dev/null 2>&1
  local rc=$?
  stop_on_guard "the editor with $*" $rc
  return $rc
}

# The editor driven by the driver; its standard output goes to $1.
drive() {
  local out=$1
  shift
  timeout -k 5 60 wine "$keys" "$exe" "$@" >"$out" 2>driver.err
  local rc=$?
  if [ -s driver.err ]; then
    echo "driver: $(tr -d '\r' < driver.err)"
  fi
  rm -f driver.err
  stop_on_guard "the driven editor" $rc
  return $rc
}

expect_output() { # name, file, expected lines
  local name=$1 file=$2 want=$3
  if diff <(tr -d '\r' < "$file") <(printf '%s\n' "$want") >/dev/null; then
    echo "ok $name"
  else
    fail "$name: the driver read"
    tr -d '\r' < "$file"
  fi
}

# A start-up macro file given with @ reads, edits and saves a file, then leaves.
# A file whose lines end in LF alone is written back with LF alone.
printf 'one\ntwo\n' > macro.txt
printf 'find-file "macro.txt"\ninsert-string "hello "\nsave-file\nexit-kavro\n' > edit.cmd
run_editor @edit.cmd
check "start-up macro" 0 $? macro.txt 'hello one\ntwo\n'

# Keys typed into the screen window: characters, Home, Delete, and the
# save and exit keys, through the key translation and the key queue.
printf 'one\r\ntwo\r\n' > keys.txt
drive out.txt keys.txt "=hi" "#36" "=X" "#46" "^X" "^S" "^X" "^C"
check "typed keys" 0 $? keys.txt 'Xione\r\ntwo\r\n'

# A menu item runs its command through the command loop: "&Save" (23).
printf 'one\r\n' > menu.txt
drive out.txt menu.txt "=ab" "!23" "^X" "^C"
check "menu item" 0 $? menu.txt 'abone\r\n'

# The modes dialog of "&Mode..." (48) sets VIEW: the typed text is refused
# and the editor leaves without a question.
printf 'one\r\n' > view.txt
drive out.txt view.txt "!48" "~285" "~1" "=zz" "^X" "^C"
check "modes dialog" 0 $? view.txt 'one\r\n'

# An item added by the start-up file with bind-to-menu runs its command;
# a second path without '>' goes on from where the first left off, and
# unbind-menu takes it away again. The picks wait until the start-up file
# has run and the editor is idle.
printf 'one\r\n' > added.txt
printf 'bind-to-menu save-file ">&Tools>&Store"\nbind-to-menu exit-kavro "&Leave"\nunbind-menu "&Leave"\nbind-to-menu exit-kavro "&Quit"\n' > menus.cmd
drive out.txt "@menus.cmd added.txt" "=cd" "!2048" "!2049"
check "bound menu item" 0 $? added.txt 'cdone\r\n'

# The shipped start-up file beside the program runs: it binds M-% to
# query-replace-string, which the default table leaves free.
printf 'one\r\n' > shipped.txt
drive out.txt shipped.txt "=ab" "#36" "^[" "=%" "=b" "^[" "=c" "^[" "=!" "^X" "^S" "^X" "^C"
check "shipped start-up file" 0 $? shipped.txt 'acone\r\n'

# F1 shows the shipped help file read-only; written out through the file
# dialog (^X^W) it is the file itself.
wdir="Z:$(pwd | tr / '\\')"
drive out.txt "" "#112" "^X" "^W" "~210=$wdir\\help-copy.txt" "~1" "^X" "^C"
rc=$?
if [ $rc = 0 ] && cmp -s <(tr -d '\r' < help-copy.txt) "$win_build/kavro.hlp"; then
  echo "ok F1 help"
else
  fail "F1 help: exit status $rc, help-copy.txt differs from kavro.hlp"
fi

# Two screens: the second (find-screen TWO) starts maximised like the first,
# the MDI client shows no scroll bars of its own, the Screen menu lists both
# screens (ids 0xE000 and 0xE001), and cascading and tiling both ways move
# the windows, by menu and by command (tile-screens places them side by side).
printf 'one\r\n' > screens.txt
drive out.txt screens.txt "!256" "=TWO" "^M" "?57344" "?57345" "*" \
  "!272" "*" "!274" "*" "^[" "=x" "=tile-screens" "^M" "*" "^X" "^C"
rc=$?
if [ $rc != 0 ]; then
  fail "screens: exit status $rc; the driver read:"
  tr -d '\r' < out.txt
else
  tr -d '\r' < out.txt | awk '
    BEGIN { step = 0 }
    /^57344=/ { if ($0 != "57344=1") bad = bad " no-first-in-list"; next }
    /^57345=/ { if ($0 != "57345=1") bad = bad " no-second-in-list"; next }
    /^client bars/ { step++; if (step == 1 && ($3 != 0 || $4 != 0)) bad = bad " client-scroll-bars"; n = 0; next }
    { n++; l[step, n] = $2; t[step, n] = $3; r[step, n] = $4; b[step, n] = $5; c[step] = n }
    END {
      for (s = 1; s <= 4; s++) if (c[s] != 2) bad = bad " windows-" s "=" c[s]
      # cascaded: one below and right of the other, of the same size
      if (!(l[2,1] != l[2,2] && t[2,1] != t[2,2] && r[2,1] - l[2,1] == r[2,2] - l[2,2])) bad = bad " cascade"
      # "&Vertically": one above the other, the same left, different tops
      if (!(l[3,1] == l[3,2] && t[3,1] != t[3,2])) bad = bad " tile-stack"
      # tile-screens: side by side, the same top, different left edges
      if (!(t[4,1] == t[4,2] && l[4,1] != l[4,2])) bad = bad " tile-side"
      if (bad != "") { print "bad:" bad; exit 1 }
    }' && echo "ok screens" || { fail "screens:"; tr -d '\r' < out.txt; }
fi

# Greying: with no mark, an empty kill ring and no pattern the Region popup
# (0x1457), Yank (1110) and Hunt forward (130) are greyed, and with one
# window so is the Window size popup (0x102D); each becomes enabled once
# its rule holds. During a prompt only Exit (51), Abort (189), Help and
# About stay enabled: the Buffer popup (0x101B) and Save (23) are greyed.
printf 'one two\r\n' > grey.txt
drive out.txt grey.txt "?5207" "?1110" "?130" "?4141" \
  "!83" "?5207" "!128" "=one" "^[" "?130" "#36" "^K" "?1110" "!36" "?4141" \
  "!128" "%4123" "%23" "%51" "%189" "%296" "^G" "?4123" "!38" "^X" "^C" "~6"
rc=$?
[ $rc = 0 ] || fail "greying: exit status $rc"
expect_output "greying" out.txt "5207=2
1110=2
130=2
4141=2
5207=1
130=1
1110=1
4141=1
4123=2
23=2
51=1
189=1
296=1
4123=1"

# The file dialog: a blank after an unambiguous prefix chooses the file, and
# keys typed ahead of the dialog are used by it.
printf 'one\r\n' > fdlg-blank.txt
printf 'two\r\n' > typed-ahead.txt
drive out.txt "" "!16" "~210=fdlg-b " "=A" "^X" "^S" "-^X^Ftyp " "." "=B" "^X" "^S" "^X" "^C"
rc=$?
check "file dialog blank completion" 0 $rc fdlg-blank.txt 'Aone\r\n'
check "file dialog typed ahead" 0 $rc typed-ahead.txt 'Btwo\r\n'

# The wait dialog: a program waited for (execute-program with an argument)
# shows it, and Cancel stops the waiting while the program goes on.
printf 'one\r\n' > wait.txt
printf 'find-file "wait.txt"\ninsert-string "W"\n!force 1 execute-program "sleeper.exe --sleep KavroWaitTest"\ninsert-string "C"\nsave-file\n' > wait.cmd
drive out.txt "@wait.cmd" "~2" "." "&KavroWaitTest" "^X" "^C"
check "wait dialog cancel" 0 $? wait.txt 'WCone\r\n'

# After a shell command that was not waited for, the frame is made the
# active window again when the program ends ("@" waits for that). The frame
# takes it back only when it had it, so that is waited for first.
printf 'one\r\n' > active.txt
drive out.txt active.txt "@" "!178" "=sleeper.exe --sleep KavroShellTest" "^M" "." "&KavroShellTest" "@" "=ab" "^X" "^S" "^X" "^C"
check "frame active after a shell command" 0 $? active.txt 'abone\r\n'

# i-shell opens the shell in a console window of its own, titled
# "Kavrowrite's subshell"; closing that window ends the shell.
drive out.txt "" "!177" "wKavrowrite's subshell" "xKavrowrite's subshell" "^X" "^C"
rc=$?
[ $rc = 0 ] && echo "ok i-shell" || fail "i-shell: exit status $rc"

# The About box shows its left half until "&More >>" (205) is pressed.
drive out.txt "" "!296" "~w" "~205" "~w" "~1" "^X" "^C"
rc=$?
widths=$(tr -d '\r' < out.txt | awk '/^dialog width/ {print $3}' | tr '\n' ' ')
set -- $widths
if [ $rc = 0 ] && [ $# = 2 ] && [ "$1" -lt "$2" ]; then
  echo "ok About box"
else
  fail "About box: exit status $rc, widths $widths"
fi

# The clipboard keeps a region and gives it back; a shell command runs
# through the command interpreter.
printf 'abc\r\n' > clip.txt
printf 'find-file "clip.txt"\nset-mark\nend-of-line\nclip-region\nend-of-file\ninsert-clip\nsave-file\nshell-command "echo hi>shell.txt"\nexit-kavro\n' > clip.cmd
run_editor @clip.cmd
rc=$?
check "clipboard" 0 $rc clip.txt 'abc\r\nabc\r\n'
check "shell command" 0 $rc shell.txt 'hi\r\n'

# The font dialog's Save writes the five font settings.
rm -f "$ini"
drive out.txt "" "!260" "~370" "^X" "^C"
rc=$?
saved=$(tr -d '\r' < "$ini" 2>/dev/null | grep -c -E '^(CharSet|FontHeight|FontWidth|FontWeight|FontName)=')
if [ $rc = 0 ] && [ "$saved" = 5 ]; then
  echo "ok font dialog save"
else
  fail "font dialog save: exit status $rc, settings:"
  cat "$ini" 2>/dev/null
fi
rm -f "$ini"

# A language server on pipes: the scripted one of the client tests gets the
# file, reports its "bad" as an error before it answers a request, and the
# count of errors goes into the text.
if [ -f "$win_build/fake_lsp_server.exe" ]; then
  cp "$win_build/fake_lsp_server.exe" .
  printf 'bad\r\n' > lsp.c
  printf 'lsp-define-server "fake" "fake_lsp_server.exe normal" "*.c" ""\nfind-file "lsp.c"\nlsp-request "fake/text" "{}"\ninsert-string $lspdiags\nsave-file\nexit-kavro\n' > lsp.cmd
  run_editor @lsp.cmd
  check "language server" 0 $? lsp.c '1bad\r\n'
fi

# No file left behind: no lock folder, no temporary files.
leftovers=$(ls -A | grep -v -x -e '.*\.txt' -e '.*\.cmd' -e '.*\.c' -e sleeper.exe -e fake_lsp_server.exe)
if [ -n "$leftovers" ]; then
  fail "leftovers: $leftovers"
fi
[ $failures -eq 0 ]
