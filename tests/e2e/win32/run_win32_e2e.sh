#!/usr/bin/env bash
# End-to-end test of kavrowin.exe under Wine on a virtual X display of its
# own, in a Wine prefix of its own: start-up macros, typed keys, menu items,
# the dialogs, two screens arranged, the greying of menu items, the
# clipboard and external programs, UTF-8 and 8-bit text, names outside the
# ANSI code page, and the journal. The saved bytes, the exit statuses and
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
# Wine takes its ANSI code page from the locale: 1252 for this one, which
# has é but neither Greek nor Cyrillic letters.
export LC_ALL=C.UTF-8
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

# A start-up macro file given with @ reads, edits and saves a file, then
# leaves; the file keeps its line ends.
printf 'one\ntwo\n' > macro.txt
printf 'find-file "macro.txt"\ninsert-string "hello "\nsave-file\nexit-kavro\n' > edit.cmd
run_editor @edit.cmd
check "start-up macro" 0 $? macro.txt 'hello one\ntwo\n'

# Keys typed into the screen window: characters, Home, Delete, and the
# save and exit keys, through the key translation and the key queue.
printf 'one\r\ntwo\r\n' > keys.txt
drive out.txt keys.txt "=hi" "#36" "=X" "#46" "^X" "^S" "^X" "^C"
check "typed keys" 0 $? keys.txt 'Xione\r\ntwo\r\n'

# UTF-8 text: Greek, Cyrillic, CJK and an emoji are shown as themselves;
# characters typed as UTF-16 (the emoji as a surrogate pair) and as an
# input method's result go in as UTF-8, and the file is saved byte for byte.
printf '\316\261\316\262\316\263 \320\226\320\266 \346\274\242\345\255\227 \360\237\230\200\r\n' > utf8.txt
rows=()
for r in $(seq 0 40); do rows+=("r$r"); done
drive out.txt utf8.txt "r0" "u3A9,4E2D,1F600" "i65E5,3042" "${rows[@]}" "^X" "^S" "^X" "^C"
check "UTF-8 text typed and saved" 0 $? utf8.txt \
  '\316\251\344\270\255\360\237\230\200\346\227\245\343\201\202\316\261\316\262\316\263 \320\226\320\266 \346\274\242\345\255\227 \360\237\230\200\r\n'
# The shipped start-up file numbers the lines of a .txt file.
tr -d '\r' < out.txt | grep '^row 0:' > rows.txt
expect_output "UTF-8 text shown" rows.txt "row 0:  1 αβγ Жж 漢字 😀
row 0:  1 Ω中😀日あαβγ Жж 漢字 😀"
tr -d '\r' < out.txt | grep -q '^row [0-9]*: .* () UTF-8 .* utf8\.txt ' || fail "UTF-8 text: the mode line does not say UTF-8"

# The clipboard holds UTF-16 text: a region of UTF-8 text goes there whole,
# and comes back into the file the same.
printf '\316\261\360\237\230\200\r\n' > uclip.txt
drive out.txt uclip.txt "^[" "=." "^E" "!185" "=clip-region" "^M" "C" "!185" "=insert-clip" "^M" "^X" "^S" "^X" "^C"
check "UTF-8 text through the clipboard" 0 $? uclip.txt '\316\261\360\237\230\200\316\261\360\237\230\200\r\n'
expect_output "the clipboard's UTF-16 text" out.txt "clip: α😀"

# 8-bit text keeps the ANSI code page: é typed or pasted is the byte 0xE9;
# Ω, which the code page lacks, is refused with a message, never written as
# another byte.
printf 'caf\351\r\n' > ansi.txt
drive out.txt ansi.txt "^E" "uE9" "." "u3A9" "r999" "p{E9}{3A9}" \
  "!185" "=insert-clip" "^M" "r999" "pa{E9}" "!185" "=insert-clip" "^M" "^X" "^S" "^X" "^C"
check "8-bit text keeps the code page" 0 $? ansi.txt 'caf\351\351a\351\r\n'
expect_output "a character the code page lacks" out.txt "row 999: [No 8-bit form for U+3A9]
row 999: [No 8-bit form for U+3A9 in the clipboard]"

# A kill yanked into a buffer of the other encoding takes that encoding,
# through the ANSI code page: the euro sign of UTF-8 text is the byte 0x80
# of 8-bit text, the 8-bit é is UTF-8 in the other buffer, and Omega, which
# the code page lacks, is refused whole.
printf '5 \342\202\254\r\n\316\251\r\n' > eu.txt
printf 'caf\351\r\n' > el.txt
to_el=("^X" "=b" "=el.txt" "^M")
to_eu=("^X" "=b" "=eu.txt" "^M")
drive out.txt "eu.txt el.txt" "^K" "${to_el[@]}" "^Y" "^K" "${to_eu[@]}" "^Y" "^N" "^A" "^K" \
  "${to_el[@]}" "^Y" "r999" "^X" "^S" "${to_eu[@]}" "^X" "^S" "^X" "^C"
rc=$?
check "a kill carried into 8-bit text" 0 $rc el.txt '5 \200\r\n'
check "a kill carried into UTF-8 text" 0 $rc eu.txt 'caf\303\251\r\n\r\n'
expect_output "a kill the code page cannot hold" out.txt "row 999: [No 8-bit form for U+3A9]"

# A name outside the ANSI code page opens from the command line and from the
# file dialog, and the file is saved under its own name.
wide_name=$'\316\251\316\274\316\255\316\263\316\261-\320\270\320\274\321\217.txt' # Ωμέγα-имя.txt
printf 'one\r\n' > "$wide_name"
drive out.txt "{3A9}{3BC}{3AD}{3B3}{3B1}-{438}{43C}{44F}.txt" "=ab" "^X" "^S" "^X" "^C"
check "a name outside the code page" 0 $? "$wide_name" 'abone\r\n'
printf 'two\r\n' > $'\320\226.txt'
drive out.txt "" "^X" "^F" "~210={416}.txt" "~1" "=cd" "^X" "^S" "^X" "^C"
check "a name outside the code page from the file dialog" 0 $? $'\320\226.txt' 'cdtwo\r\n'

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

# The Help menu shows the editor's own help file read-only at the item's
# section: the line at point is copied into a file of its own.
wdir_build="Z:$(echo "$win_build" | tr / '\\')"
: > help-keyboard.txt
: > help-procedures.txt
copy_line() { printf '%s\n' "^[" "= " "^E" "^[" "=w" "^X" "^F" "~210=$wdir\\$1" "~1" "^Y" "^X" "^S"; }
mapfile -t keys1 < <(copy_line help-keyboard.txt)
mapfile -t keys2 < <(copy_line help-procedures.txt)
drive out.txt "" "!289" "${keys1[@]}" "!291" "${keys2[@]}" "^X" "^C"
rc=$?
check "Help menu Keyboard" 0 $rc help-keyboard.txt 'How keys are written\r\n'
check "Help menu Procedures" 0 $rc help-procedures.txt 'The macro language\r\n'

# help-engine and File > Rename... ask for the file with the file dialog;
# help-engine shows the file read-only at the first line holding the key.
printf 'one\r\n' > rename-old.txt
: > help-engine.txt
mapfile -t keys1 < <(copy_line help-engine.txt)
drive out.txt rename-old.txt "=R" "!22" "~210=$wdir\\rename-new.txt" "~1" "^X" "^S" \
  "!184" "=help-engine" "^M" "~210=$wdir_build\\kavro.hlp" "~1" "=Leaving" "^M" "${keys1[@]}" "^X" "^C"
rc=$?
check "rename through the file dialog" 0 $rc rename-new.txt 'Rone\r\n'
check "rename leaves the old file" 0 $rc rename-old.txt 'one\r\n'
check "help-engine through the file dialog" 0 $rc help-engine.txt 'Leaving\r\n'

# The first Restore of the maximised screen window gives the screen the
# smaller window's grid: rows and columns before and after.
printf '\r\n' > restore.txt
drive out.txt restore.txt "!185" '=insert-string &cat &cat $pagelen "," &cat $curwidth " "' "^M" \
  "!185" "=restore-screen" "^M" "!185" '=insert-string &cat &cat $pagelen "," $curwidth' "^M" "^X" "^S" "^X" "^C"
rc=$?
read -r before after < <(tr -d '\r' < restore.txt)
if [ $rc = 0 ] && [ -n "$after" ] && [ "${after%,*}" -lt "${before%,*}" ] && [ "${after#*,}" -lt "${before#*,}" ]; then
  echo "ok first restore"
else
  fail "first restore: exit status $rc, rows,columns before and after: $before $after"
fi

# Alt with a special key goes to the editor and leaves the menu bar alone:
# the key typed next arrives.
printf 'one\r\n' > alt.txt
drive out.txt alt.txt "a34" "+x" "a40" "+y" "f" "^X" "^S" "^X" "^C"
check "Alt with special keys" 0 $? alt.txt 'xyone\r\n'
grep -q in-menu out.txt && fail "Alt with special keys: the menu bar is armed"

# A close request while a prompt is open aborts the prompt and runs
# exit-kavro, which asks about the changed buffer (Yes: it leaves unsaved).
printf 'one\r\n' > close.txt
drive out.txt close.txt "!128" "=o" "%51" "xKavrowrite 4.00"
check "close during a prompt" 0 $? close.txt 'one\r\n'
drive out.txt close.txt "=ab" "!128" "=o" "%51" "xKavrowrite 4.00" "~6"
check "close during a prompt, changed buffer" 0 $? close.txt 'one\r\n'

# The mouse wheel scrolls the window under the pointer three lines a notch
# (a click on the top row then places point on the line shown there).
seq 1 60 | sed 's/$/\r/' > wheel.txt
drive out.txt wheel.txt "v1" "c100,5" "=X" "v2" "v-1" "c100,5" "=Y" "^X" "^S" "^X" "^C"
rc=$?
if [ $rc = 0 ] && [ "$(tr -d '\r' < wheel.txt | sed -n '4p;7p' | tr '\n' ' ')" = "4X 7Y " ]; then
  echo "ok mouse wheel"
else
  fail "mouse wheel: exit status $rc, lines 1-8: $(tr -d '\r' < wheel.txt | head -8 | tr '\n' ' ')"
fi

# A file handed over as a dropped one is opened by the shipped start-up
# file's procedure for the drop key.
printf 'one\r\n' > dropped.txt
drive out.txt "" "h$wdir\\dropped.txt" "." "=D" "^X" "^S" "^X" "^C"
check "dropped file" 0 $? dropped.txt 'Done\r\n'

# Below the last mode line, where the window is not a whole number of rows
# high, is the text background, maximised and restored.
drive out.txt "" "g" "!185" "=restore-screen" "^M" "g" "^X" "^C"
rc=$?
bands=$(tr -d '\r' < out.txt | awk '/^band/ { print ($2 == $4 ? "same" : "differs") }' | tr '\n' ' ')
if [ $rc = 0 ] && [ "$bands" = "same same " ]; then
  echo "ok band below the mode line"
else
  fail "band below the mode line: exit status $rc, read:"
  tr -d '\r' < out.txt
fi

# The message history after a failed start-up macro is a dialog with a list.
printf 'insert-string "a"\nno-such-command\n' > bad.cmd
drive out.txt "@bad.cmd" "~" "~1" "^X" "^C" "~6"
rc=$?
tr -d '\r' < out.txt | grep -q '^dialog Kavrowrite - Message history$' &&
  tr -d '\r' < out.txt | grep -q '^    %Macro Failed in .*bad.cmd' && [ $rc = 0 ] &&
  echo "ok message history" || { fail "message history: exit status $rc, read:"; tr -d '\r' < out.txt; }

# The journal: an editor ended by TerminateProcess leaves its journal and
# a stale lock; the next one takes the lock over without a question and,
# asked at the start, recovers the typed text; once saved, the journal is
# gone.
journals="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Local/Kavrowrite/journal"
printf 'one\r\n' > journal.txt
drive out.txt journal.txt "=abc" "." "k"
rc=$?
if [ $rc != 9 ] || [ -z "$(ls -A "$journals" 2>/dev/null)" ]; then
  fail "journal: exit status $rc of the killed editor, the journal folder holds: $(ls -A "$journals" 2>/dev/null)"
fi
drive out.txt journal.txt "~" "~6" "^X" "^S" "^X" "^C"
rc=$?
check "journal recovered" 0 $rc journal.txt 'abcone\r\n'
tr -d '\r' < out.txt | grep -q 'Recover unsaved changes from' || fail "journal: no recovery question"
[ -z "$(ls -A "$journals" 2>/dev/null)" ] || fail "journal: left behind: $(ls -A "$journals")"

# list-journals lists the journal a killed editor left, as waiting; the
# next editor on the file recovers it, and the journal goes with the save.
printf 'one\r\n' > listed.txt
drive out.txt listed.txt "=xyz" "." "k"
rc=$?
[ $rc = 9 ] || fail "list-journals: exit status $rc of the killed editor"
rows=()
for r in $(seq 0 20); do rows+=("r$r"); done
drive out.txt "" "!185" "=list-journals" "^M" "${rows[@]}" "^G" "^X" "^C"
rc=$?
if [ $rc = 0 ] && tr -d '\r' < out.txt | grep -q '^row [0-9]*: Journals in C:\\users\\.*\\Kavrowrite\\journal\\$' &&
  tr -d '\r' < out.txt | grep -q '^row [0-9]*: .*  waiting  .*listed\.txt  (3 changes)  '; then
  echo "ok list-journals"
else
  fail "list-journals: exit status $rc, read:"
  tr -d '\r' < out.txt
fi
drive out.txt listed.txt "~" "~6" "^X" "^S" "^X" "^C"
check "list-journals, then recovered" 0 $? listed.txt 'xyzone\r\n'
[ -z "$(ls -A "$journals" 2>/dev/null)" ] || fail "list-journals: left behind: $(ls -A "$journals")"

# Another program changes the file on show: when the editor becomes the
# active program it offers to read it again, and a save asks first.
printf 'one\r\n' > changed.txt
drive out.txt changed.txt "=X" ">changed.txt=two" "A" "~" "~6" "=Y" "^X" "^S" "<changed.txt" \
  ">changed.txt=three" "=Z" "^X" "^S" "~" "~7" "^X" "^C" "~6"
rc=$?
check "file changed on disk" 0 $rc changed.txt 'three\r\n'
tr -d '\r' < out.txt | grep -q '^changed.txt: Ytwo$' || fail "file changed on disk: not read again"
tr -d '\r' < out.txt | grep -q 'write anyway' || fail "file changed on disk: the save did not ask"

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
drive out.txt "@wait.cmd" "~f102" "~2" "." "&KavroWaitTest" "^X" "^C"
check "wait dialog cancel" 0 $? wait.txt 'WCone\r\n'
expect_output "wait dialog text fits" out.txt "fits 102 1"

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
