#!/usr/bin/env bash
# The maintainer's merge in the conversation window under a private Xvfb:
# two archives of another copy (made by the program: --merge --accept, then
# :export in the console, twice) are picked at once from the "Режимы" menu,
# the review list shows their new sentences all checked, the first row is
# unchecked with Space, the rest is learned; the conversation starts again
# on the grown base, and `vorna --list` finds every sentence but the
# unchecked one.
#
#   window_merge_test.sh VORNA X11_WINDOW_TOOL ARTEFACT_DIR
#
# Both archives are picked in the toolkit's own file dialog: its location
# field goes to the folder that holds them alone, Ctrl+A in the file list
# selects both, Return opens them. Exit 77 (skipped) only when Xvfb is missing.
set -uo pipefail

vorna=$1 tool=$2 artefacts=$3

. "$(dirname "$0")/window_session.sh"
require_window_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-merge-XXXXXX")
xvfb_pid="" vorna_pid=""
cleanup() {
  [ -n "$vorna_pid" ] && kill "$vorna_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$artefacts"
rm -f "$artefacts"/merge-*

fail() {
  echo "FAIL: $*"
  DISPLAY=$display import -window root "$artefacts/merge-failure.png" 2>/dev/null
  echo "--- vorna's output:"; cat "$work/vorna.log" 2>/dev/null
  echo "--- transcript:"; cat "$work/transcript.txt" 2>/dev/null
  exit 1
}

# The archives: one copy learns two lists and exports after each.
"$vorna" --new-base "$work/copy" >/dev/null || fail "could not write the copy's base"
printf '%s\n' "Первая новая фраза слияния про звезды" "Вторая новая фраза слияния про море" >"$work/one.txt"
printf '%s\n' "Третья новая фраза слияния про горы" "Четвертая новая фраза слияния про лес" >"$work/two.txt"
for list in one two; do
  "$vorna" --merge --base "$work/copy" --accept "$work/$list.txt" >"$work/accept.log" 2>&1 ||
    fail "the copy did not learn $list.txt: $(cat "$work/accept.log")"
  printf ':export\n:quit\n' | "$vorna" --console --base "$work/copy" >"$work/export.log" 2>&1
done
[ -f "$work/copy/SENDME.ZIP" ] && [ -f "$work/copy/SENDME01.ZIP" ] || fail "no two archives: $(cat "$work/export.log")"
mkdir -p "$work/mail"
mv "$work/copy/SENDME.ZIP" "$work/copy/SENDME01.ZIP" "$work/mail/"

start_display "$work"

"$vorna" --new-base "$work/base" >/dev/null || fail "could not write a fresh base"
VORNA_TRANSCRIPT_FILE="$work/transcript.txt" "$vorna" --base "$work/base" >"$work/vorna.log" 2>&1 &
vorna_pid=$!

main_window() { "$tool" list | awk '$4 == "VORNA" && $2 >= 600 { print $1; exit }'; }
has_main_window() { test -n "$(main_window)"; }
wait_for 20 has_main_window || fail "the window did not appear"
window=$(main_window)
pane_has() { grep -qF -- "$1" "$work/transcript.txt" 2>/dev/null; }
wait_for 20 pane_has "VORNA: " || fail "no opening answer in the pane"
sleep 0.5
xdotool mousemove 0 0
xdotool windowfocus --sync "$window"

# "Режимы", second item: "Слияние архивов...".
xdotool mousemove --window "$window" 35 12 click 1
sleep 0.5
xdotool key Down Down Return
xdotool mousemove 0 0
# The file dialog: Ctrl+L opens its location field, where the folder is typed
# (over whatever the field proposes) and entered; the file list then has the
# focus, where Ctrl+A selects both archives and Return opens them. Without a
# window manager the X focus stays on the main window until given to the dialog.
file_dialog() { "$tool" list | awk -v main="$window" '$1 != main && $4 != "vorna" { print $1; exit }'; }
has_file_dialog() { test -n "$(file_dialog)"; }
wait_for 20 has_file_dialog || fail "no file dialog after the menu item"
sleep 0.5
latin_group
xdotool key ctrl+l
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$work/mail/"
sleep 0.5
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$(file_dialog)"
xdotool key ctrl+a
sleep 0.3
import -window root "$artefacts/merge-chooser.png"
xdotool key Return
review_window() { "$tool" list | awk '$4 == "Слияние" { print $1; exit }'; }
has_review() { test -n "$(review_window)"; }
wait_for 20 has_review || fail "no review list after the file dialog"
sleep 0.5
# The focus the file dialog held is handed on to the review list.
xdotool windowfocus --sync "$(review_window)"
import -window root "$artefacts/merge-review.png"
# Space unchecks the first row (it has the focus); Return learns the rest.
xdotool key space
sleep 0.3
import -window root "$artefacts/merge-unchecked.png"
xdotool key Return
other_box() { "$tool" list | awk -v main="$window" '$1 != main && $4 != "vorna"' | grep -q .; }
notice="ИМПОРТ ЗАКОНЧЕН. РАЗГОВОР НАЧИНАЕТСЯ ЗАНОВО НА ПОПОЛНЕННОЙ БАЗЕ."
for ((round = 0; round < 300; round++)); do
  pane_has "$notice" && ! other_box && break
  if other_box; then
    import -window root "$artefacts/merge-summary.png" 2>/dev/null
    xdotool key Return
    sleep 0.3
  fi
  sleep 0.1
done
pane_has "$notice" || fail "the conversation did not start again after the merge"

"$tool" close "$window" || fail "could not send the close request"
for ((round = 0; round < 200; round++)); do
  kill -0 "$vorna_pid" 2>/dev/null || break
  other_box && xdotool key Return
  sleep 0.1
done
kill -0 "$vorna_pid" 2>/dev/null && fail "the program did not end"
vorna_pid=""

"$vorna" --list --base "$work/base" >"$work/list.txt" 2>/dev/null || fail "vorna --list failed"
grep -q $'\tПЕРВАЯ НОВАЯ ФРАЗА СЛИЯНИЯ ПРО ЗВЕЗДЫ$' "$work/list.txt" && fail "the unchecked row was learned"
for learned in "ВТОРАЯ НОВАЯ ФРАЗА СЛИЯНИЯ ПРО МОРЕ" "ТРЕТЬЯ НОВАЯ ФРАЗА СЛИЯНИЯ ПРО ГОРЫ" \
               "ЧЕТВЕРТАЯ НОВАЯ ФРАЗА СЛИЯНИЯ ПРО ЛЕС"; do
  grep -q $'\t'"$learned"'$' "$work/list.txt" || fail "not learned: $learned"
done
echo "PASS: screenshots in $artefacts"
