#!/usr/bin/env bash
# The Windows window under Wine and a private Xvfb, driven with xdotool as a
# user would: the box of a start on a folder without a base; then the first
# run, which writes the starter base in %APPDATA%\VORNA (a progress box), and
# the window with its icon, a phrase typed and answered (the spelling
# question answered in its yes/no box), F11 for the export, a text import
# picked in the system's Open dialog, a merge of another copy's archive with
# one sentence unchecked in the review list, the export's archive imported
# with "Импорт базы", the last phrase and the last answer forgotten from the
# menu "Режимы", the box of "О программе / Назначение", and the window
# closed with Alt+F4: the goodbye, its last box, the end with status 0, and
# the forgotten sentences and the merge's choice seen by `vorna --list`.
# Screenshots are kept in ARTEFACT_DIR.
#
#   window_under_wine.sh VORNA.EXE ARTEFACT_DIR
#
# The pane is read through VORNA_TRANSCRIPT_FILE: after every change the
# window writes the control's whole text there. Exit 77 (skipped) only when
# Xvfb is missing.
set -uo pipefail

exe=$1 artefacts=$2
here="$(cd "$(dirname "$0")/../.." && pwd)"

. "$here/tests/e2e/window_session.sh"
require_window_tools
command -v xprop >/dev/null || { echo "FAIL: xprop is missing (Debian package x11-utils)"; exit 1; }
command -v setxkbmap >/dev/null || { echo "FAIL: setxkbmap is missing (Debian package x11-xkb-utils)"; exit 1; }

# A prefix of its own, so its Wine server and desktop live on this display
# (one started earlier without a display would have no window driver).
export WINEPREFIX="$here/build-windows/wineprefix-window" WINEDEBUG=-all
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-wine-window-XXXXXX")
xvfb_pid="" vorna_pid=""
cleanup() {
  [ -n "$vorna_pid" ] && kill "$vorna_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$artefacts"
rm -f "$artefacts"/wine-*.png "$artefacts"/wine-transcript.txt "$artefacts"/wine-vorna.log

fail() {
  echo "FAIL: $*"
  [ -n "$display" ] && DISPLAY=$display import -window root "$artefacts/wine-failure.png" 2>/dev/null
  echo "--- vorna's output:"; cat "$work/vorna.log" 2>/dev/null
  echo "--- transcript:"; cat "$work/transcript.txt" 2>/dev/null
  exit 1
}
run() { "$here/scripts/wine-run.sh" "$exe" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
gone() { ! kill -0 "$1" 2>/dev/null; }
ended() { wait_for 30 gone "$1"; }

start_display "$work"
# A Russian group beside the Latin one, before Wine reads the keyboard: xdotool
# then finds every Cyrillic letter on a key. Without it xdotool remaps a spare
# key for each letter, and Wine, reading the new map as the key arrives, loses
# letters. xdotool leaves the Russian group locked after a Cyrillic letter, so
# Latin text is typed after the key that locks the first group
# (type_in_latin).
setxkbmap -layout us,ru || fail "setxkbmap could not add the Russian group"
# The prefix is made (first run) or its services started on this display
# before anything is timed.
"$here/scripts/wine-run.sh" wineboot </dev/null >/dev/null 2>&1

# The visible top-level windows but the screen-sized ones (the root, Wine's
# desktop): "ID WIDTHxHEIGHT NAME" a line.
windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    printf '%s %s %s\n' "$id" "$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry:/ { print $2 }')" \
      "$(xdotool getwindowname "$id" 2>/dev/null)"
  done | awk '$2 != "1024x768"'
}
# The conversation window: named VORNA and at least 600 x 400 (the boxes are
# named VORNA too).
main_window() { windows | awk '$3 == "VORNA" { split($2, s, "x"); if (s[1] >= 600 && s[2] >= 400) { print $1; exit } }'; }
window=""
# Any other window: a message box (some have no title), a dialog.
box_id() { windows | awk -v main="$window" '$1 != main { print $1; exit }'; }
box_open() { test -n "$(box_id)"; }
no_box() { ! box_open; }
# Presses Return in the box that is open, once it has the keyboard (without
# a window manager a window gets it only when asked), and waits for the box
# to go: a Return that reached the input box instead would be a turn.
shown() { windows | awk -v id="$1" '$1 == id { found = 1 } END { exit !found }'; }
hidden() { ! shown "$1"; }
accept_box() {
  local b
  b=$(box_id)
  [ -n "$b" ] || return 1
  xdotool windowfocus --sync "$b" 2>/dev/null || return 1
  sleep 0.2
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$b" ] && shown "$b" || return 1
  xdotool key Return
  wait_for 5 hidden "$b"
}

# Replaces the text of the focused field with $1, typed in the Latin group.
type_in_latin() {
  xdotool key ISO_First_Group
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
}

# Types the path $1 into the Open dialog's name field and presses Return;
# the dialog must go.
open_in_dialog() {
  local dialog
  dialog=$(box_id)
  xdotool windowfocus --sync "$dialog"
  type_in_latin "$1"
  xdotool key Return
  wait_for 20 hidden "$dialog" || fail "the Open dialog did not take $1"
}

# A conversation that cannot start says so in a box.
mkdir "$work/empty"
run --base "$(winpath "$work/empty")" >"$work/refused.log" 2>&1 &
refused_pid=$!
wait_for 60 box_open || { cat "$work/refused.log"; fail "no box when the base folder holds no base"; }
sleep 0.3
import -window root "$artefacts/wine-window-no-base.png"
accept_box
ended "$refused_pid" || fail "the program did not end after the box about the missing base"
wait "$refused_pid"; status=$?
[ "$status" -eq 1 ] || fail "without a base the program ended with status $status, not 1"
grep -qF "нет базы знаний" "$work/refused.log" || fail "the missing base not named: $(cat "$work/refused.log")"

# The archive of another copy for the merge: it learns two sentences and
# exports them.
run --new-base "$(winpath "$work/copy")" >"$work/copy.log" 2>&1 || { cat "$work/copy.log"; fail "could not write the copy's base"; }
printf '%s\n' "Первая новая фраза слияния про звезды" "Вторая новая фраза слияния про море" >"$work/one.txt"
run --merge --base "$(winpath "$work/copy")" --accept "$(winpath "$work/one.txt")" >"$work/accept.log" 2>&1 ||
  fail "the copy did not learn one.txt: $(cat "$work/accept.log")"
printf ':export\n:quit\n' | run --console --base "$(winpath "$work/copy")" >"$work/export.log" 2>&1
mkdir "$work/mail"
mv "$work/copy/SENDME.ZIP" "$work/mail/" || fail "the copy made no archive: $(cat "$work/export.log")"

# The first run: no base in %APPDATA%\VORNA (Wine puts APPDATA in the
# prefix), so the program writes the starter base there, with a progress box
# before the window opens.
base="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/VORNA"
rm -rf "$base"
VORNA_BASE="" VORNA_TRANSCRIPT_FILE="$(winpath "$work/transcript.txt")" run >"$work/vorna.log" 2>&1 &
vorna_pid=$!
progress_box() { windows | awk '$3 == "VORNA" { split($2, s, "x"); if (s[1] < 600) { print $1; exit } }'; }
has_progress_box() { test -n "$(progress_box)"; }
if wait_for 30 has_progress_box; then
  import -window root "$artefacts/wine-window-first-run.png"
  echo "first run: progress box seen"
fi

pane_has() { grep -qF -- "$1" "$work/transcript.txt" 2>/dev/null; }
has_main_window() { test -n "$(main_window)"; }
wait_for 60 has_main_window || fail "the window did not appear"
window=$(main_window)
wait_for 30 pane_has "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V" || fail "no welcome text in the pane"
wait_for 30 pane_has "VORNA: " || fail "no opening answer in the pane"
# The program's icon, from the .exe's resources, on the window.
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no 32 x 32 icon: $(xprop -id "$window" _NET_WM_ICON | head -c 200)"
xdotool mousemove 0 0

answers() { grep -c '^VORNA: ' "$work/transcript.txt" 2>/dev/null; }
# Types a phrase into the input box, presses Enter and answers every box
# with its default button until a new answer is in the pane.
say() {
  local before
  before=$(answers)
  xdotool windowfocus --sync "$window"
  sleep 0.3
  xdotool type --delay 40 "$1"
  xdotool key Return
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    [ "$(answers)" -gt "$before" ] && no_box && return 0
    box_open && accept_box
    sleep 0.1
  done
  return 1
}
phrase="Привет, Ворна! Давай поговорим о звёздах."
say "$phrase" || fail "the typed phrase and an answer did not appear in the pane"
# Typed in Cyrillic, it crossed the window's edge whole, both ways.
pane_has "$phrase" || fail "the pane does not show the phrase as typed: $(grep -v '^VORNA: ' "$work/transcript.txt" | tail -n1)"
echo "answer: $(grep '^VORNA: ' "$work/transcript.txt" | tail -n1)"
import -window root "$artefacts/wine-window-answer.png"

# F11 exports what was said; a box says so and the conversation goes on.
xdotool windowfocus --sync "$window"
xdotool key F11
wait_for 30 test -f "$base/SENDME.ZIP" || fail "F11 made no SENDME.ZIP"
wait_for 20 box_open || fail "no box after the export"
accept_box
wait_for 10 no_box || fail "the box after the export stayed open"
mkdir "$work/outbox"
mv "$base/SENDME.ZIP" "$work/outbox/"

# Opens the "Режимы" menu with a click and picks its item number $1.
menu_item() {
  xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 25 8 click 1
  sleep 0.5
  for ((k = 0; k < $1; k++)); do xdotool key Down; sleep 0.1; done
  xdotool key Return
  xdotool mousemove 0 0
}

# A text file chosen anywhere, its path typed into the Open dialog's name
# field; the conversation starts again on the grown base.
notice="ИМПОРТ ЗАКОНЧЕН. РАЗГОВОР НАЧИНАЕТСЯ ЗАНОВО НА ПОПОЛНЕННОЙ БАЗЕ."
restarts() { grep -cxF -- "$notice" "$work/transcript.txt" 2>/dev/null; }
# Answers every box of an import until the pane shows its $1-th restart notice
# and no box is left; fails naming $2 otherwise.
await_restart() {
  local deadline=$((SECONDS + 90))
  while ((SECONDS < deadline)); do
    [ "$(restarts)" -ge "$1" ] && no_box && return 0
    box_open && accept_box
    sleep 0.1
  done
  fail "the conversation did not start again after $2"
}
printf '%s\r\n' "Фраза из выбранного файла о дальних звёздах и планетах." \
  "Ещё одна фраза из того же файла о тёплом летнем море." | iconv -f UTF-8 -t CP1251 >"$work/phrases.txt"
menu_item 3
wait_for 20 box_open || fail "no Open dialog for the text import"
sleep 1
import -window root "$artefacts/wine-window-open-dialog.png"
open_in_dialog "$(winpath "$work/phrases.txt")"
await_restart 1 "the text import"

# The maintainer's merge: an archive of another copy picked in the Open
# dialog (several may be picked), its new sentences in the review list all
# checked, the first unchecked with Space, the rest learned with Enter.
menu_item 2
wait_for 20 box_open || fail "no Open dialog for the merge"
sleep 1
open_in_dialog "$(winpath "$work/mail/SENDME.ZIP")"
review_window() { windows | awk '$3 == "Слияние" { print $1; exit }'; }
has_review() { test -n "$(review_window)"; }
wait_for 30 has_review || fail "no review list after the Open dialog"
sleep 0.5
xdotool windowfocus --sync "$(review_window)"
import -window root "$artefacts/wine-window-merge-review.png"
xdotool key space
sleep 0.3
import -window root "$artefacts/wine-window-merge-unchecked.png"
xdotool key Return
await_restart 2 "the merge"

# "Импорт базы": the archive F11 made, picked where it was moved to; the
# conversation starts again.
menu_item 1
wait_for 20 box_open || fail "no Open dialog for the base import"
sleep 1
open_in_dialog "$(winpath "$work/outbox/SENDME.ZIP")"
await_restart 3 "the base import"

# Forgetting the last phrase from the menu: a yes/no question (Yes is its
# default), then a box that says what was forgotten.
taught="Мне нравится смотреть на звёзды тёплой летней ночью."
say "$taught" || fail "no answer before forgetting"
pane_has "$taught" || fail "the pane does not show the phrase as typed"
menu_item 5
wait_for 20 box_open || fail "no question after the menu item for forgetting"
sleep 0.3
import -window root "$artefacts/wine-window-forget-question.png"
question=$(box_id)
accept_box
other_box() { local b; b=$(box_id); test -n "$b" && test "$b" != "$question"; }
wait_for 20 other_box || fail "no box telling what was forgotten"
accept_box
wait_for 10 no_box || fail "the box after forgetting stayed open"

# The same for the last answer (item 6).
menu_item 6
wait_for 20 box_open || fail "no question after the menu item for forgetting the answer"
question=$(box_id)
accept_box
wait_for 20 other_box || fail "no box telling which answer was forgotten"
accept_box
wait_for 10 no_box || fail "the box after forgetting the answer stayed open"

# "О программе", first item: its text in a box of its own.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 105 8 click 1
sleep 0.5
xdotool key Down Return
xdotool mousemove 0 0
wait_for 20 box_open || fail "no box for the menu item Назначение"
sleep 0.3
import -window root "$artefacts/wine-window-about.png"
accept_box
wait_for 10 no_box || fail "the box of Назначение stayed open"

# Alt+F4 closes the window: the goodbye in the pane, then its last box.
xdotool windowfocus --sync "$window"
xdotool key alt+F4
wait_for 30 pane_has "Автор программы VORNA: " || fail "no goodbye in the pane"
wait_for 20 box_open || fail "no last message box"
sleep 0.3
import -window root "$artefacts/wine-window-goodbye.png"
accept_box
ended "$vorna_pid" || fail "the program did not end after the last box"
wait "$vorna_pid"; status=$?
vorna_pid=""
cp "$work/transcript.txt" "$artefacts/wine-transcript.txt"
cp "$work/vorna.log" "$artefacts/wine-vorna.log"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

[ -f "$base/CONST.DIA" ] || fail "the first run wrote no base in %APPDATA%\\VORNA"
run --list --base "$(winpath "$base")" >"$work/list.txt" 2>"$work/list.err" || fail "vorna --list: $(cat "$work/list.err")"
[ "$(tr -d '\r' <"$work/list.txt" | grep -c $'\t\[забыта\]$')" -ge 2 ] ||
  fail "not both the phrase and the answer forgotten: $(tail -n 3 "$work/list.txt")"
tr -d '\r' <"$work/list.txt" >"$work/list-lf.txt"
grep -q "МНЕ НРАВИТСЯ СМОТРЕТЬ НА ЗВЕЗДЫ" "$work/list-lf.txt" && fail "the phrase forgotten from the menu is still known"
grep -q $'\tПЕРВАЯ НОВАЯ ФРАЗА СЛИЯНИЯ ПРО ЗВЕЗДЫ$' "$work/list-lf.txt" && fail "the unchecked row of the merge was learned"
grep -q $'\tВТОРАЯ НОВАЯ ФРАЗА СЛИЯНИЯ ПРО МОРЕ$' "$work/list-lf.txt" || fail "the checked row of the merge was not learned"
echo "PASS: screenshots in $artefacts:"
ls "$artefacts"/wine-*.png
