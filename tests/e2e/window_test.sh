#!/usr/bin/env bash
# The conversation window under a private Xvfb: see the box of a start on a
# folder without a base; start `vorna` on a fresh base, type a phrase into the input box, press Enter, read the answer back
# from the transcript pane, see an 80-character answer line whole, export
# with F11, import a text file and the export's archive chosen elsewhere in
# the file dialog (the conversation starting again after each), click in the pane and go on
# typing, forget the last phrase taught and the last answer from the menu,
# close the window as a window manager would, see the goodbye, find the two
# sentences marked forgotten by `vorna --list`, and keep screenshots.
#
#   window_test.sh VORNA X11_WINDOW_TOOL ARTEFACT_DIR
#
# The pane is read through VORNA_TRANSCRIPT_FILE: after every change the
# window writes the control's whole text there. Each import's file is picked
# in the toolkit's own file dialog: its path typed into the dialog's location
# field and confirmed, as a user would. Exit 77 (skipped) only when Xvfb is
# missing.
set -uo pipefail

vorna=$1 tool=$2 artefacts=$3

. "$(dirname "$0")/window_session.sh"
require_window_tools

work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-window-XXXXXX")
xvfb_pid="" vorna_pid="" refused_pid=""
cleanup() {
  [ -n "$vorna_pid" ] && kill "$vorna_pid" 2>/dev/null
  [ -n "$refused_pid" ] && kill "$refused_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$artefacts"
rm -f "$artefacts"/*.png "$artefacts"/transcript.txt "$artefacts"/vorna.log

fail() {
  echo "FAIL: $*"
  [ -f "$work/transcript.txt" ] && cp "$work/transcript.txt" "$artefacts/transcript.txt"
  DISPLAY=$display import -window root "$artefacts/failure.png" 2>/dev/null
  echo "--- vorna's output:"; cat "$work/vorna.log" 2>/dev/null
  echo "--- transcript:"; cat "$work/transcript.txt" 2>/dev/null
  exit 1
}


# Whether process $1 ends within ten seconds.
gone() { ! kill -0 "$1" 2>/dev/null; }
ended() { wait_for 10 gone "$1"; }

start_display "$work"

# A conversation that cannot start (no base in the folder named) says so in a
# box: whoever started it from the menu has no terminal to read.
mkdir "$work/empty"
"$vorna" --base "$work/empty" >"$work/refused.log" 2>&1 &
refused_pid=$!
first_box() { "$tool" list | awk '$4 != "vorna" { print $1; exit }'; }
some_box() { test -n "$(first_box)"; }
wait_for 20 some_box || { cat "$work/refused.log"; fail "no box when the base folder holds no base"; }
sleep 0.3
import -window root "$artefacts/window-no-base.png"
# Without a window manager a window without a parent gets no focus by itself.
xdotool windowfocus --sync "$(first_box)"
xdotool key Return
ended "$refused_pid" || fail "the program did not end after the box about the missing base"
wait "$refused_pid"; status=$?
refused_pid=""
[ "$status" -eq 1 ] || fail "without a base the program ended with status $status, not 1"
grep -qF "нет базы знаний" "$work/refused.log" || fail "the missing base not named: $(cat "$work/refused.log")"

"$vorna" --new-base "$work/base" >/dev/null || fail "could not write a fresh base"

VORNA_TRANSCRIPT_FILE="$work/transcript.txt" \
  "$vorna" --base "$work/base" >"$work/vorna.log" 2>&1 &
vorna_pid=$!

main_window() { "$tool" list | awk '$4 == "VORNA" && $2 >= 600 { print $1; exit }'; }
# Message boxes: every other window but tooltips, which GTK names after the program.
other_windows() { "$tool" list | awk -v main="$1" '$1 != main && $4 != "vorna"' | grep -q .; }
pane_has() { grep -qF -- "$1" "$work/transcript.txt" 2>/dev/null; }

has_main_window() { test -n "$(main_window)"; }
wait_for 20 has_main_window || fail "the window did not appear"
window=$(main_window)
wait_for 20 pane_has "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V5.3" || fail "no welcome text in the pane"
wait_for 20 pane_has "VORNA: " || fail "no opening answer in the pane"
# The opening answer is there; focus is in the input box.
sleep 0.5

phrase="Привет, Ворна! Давай поговорим о звёздах."
# Keep the pointer off the window so no tooltip opens.
xdotool mousemove 0 0
xdotool windowfocus --sync "$window"

# Words the base does not know bring up the spelling question; its default
# button is Yes.
answered() { grep -A1 -xF -- "$1" "$work/transcript.txt" 2>/dev/null | grep -q '^VORNA: '; }
answers() { grep -c '^VORNA: ' "$work/transcript.txt" 2>/dev/null; }
# Types a phrase, presses Enter and answers Yes to any box until a new answer
# is in the pane (the phrase itself may come out garbled: xdotool types
# Cyrillic through a remapped key, which a busy server now and then misses).
say() {
  local before
  before=$(answers)
  sleep 0.3
  xdotool type --delay 30 "$1"
  xdotool key Return
  for ((round = 0; round < 100; round++)); do
    [ "$(answers)" -gt "$before" ] && return 0
    if other_windows "$window"; then
      xdotool key Return
      sleep 0.5
    fi
    sleep 0.1
  done
  return 1
}
say "$phrase" || fail "the typed phrase and an answer did not appear in the pane"
answer=$(grep -A1 -xF -- "$phrase" "$work/transcript.txt" | tail -n1)
echo "typed:  $phrase"
echo "answer: $answer"
import -window root "$artefacts/window-answer.png"

# An answer line the program wrapped at 80 characters, shown whole: the pane
# is sized for it and has no horizontal scroll bar (see the screenshot).
wide_answer() { LC_ALL=C.UTF-8 grep -qE '^VORNA: .{72,}$' "$work/transcript.txt"; }
more=("Расскажи мне, пожалуйста, что-нибудь интересное о музыке и книгах."
      "А что ты думаешь о путешествиях по далёким странам и морям?"
      "Какая погода тебе нравится больше всего и почему?"
      "Что ты знаешь о космосе, звёздах и далёких планетах?"
      "Посоветуй мне, как провести выходные в большом городе."
      "Почему люди так любят рассказывать истории о любви?"
      "Как ты думаешь, что такое настоящее счастье в жизни?"
      "Расскажи, пожалуйста, о своих любимых занятиях и мечтах."
      "Какие животные тебе нравятся больше всего на свете?"
      "Что интересного происходит в науке и технике сегодня?")
for extra in "${more[@]}"; do
  wide_answer && break
  say "$extra" || fail "no answer to: $extra"
done
wide_answer || fail "no answer line of 80 characters to look at"
echo "wide:   $(LC_ALL=C.UTF-8 grep -E '^VORNA: .{72,}$' "$work/transcript.txt" | head -n1)"
import -window root "$artefacts/window-80-columns.png"

# Waits for box after box and accepts each (Return) until the pane holds
# the text $2 times; $1: how long to try, in seconds.
notice="ИМПОРТ ЗАКОНЧЕН. РАЗГОВОР НАЧИНАЕТСЯ ЗАНОВО НА ПОПОЛНЕННОЙ БАЗЕ."
restarts() { grep -cxF -- "$notice" "$work/transcript.txt" 2>/dev/null; }
accept_until_restarts() {
  for ((round = 0; round < $1 * 10; round++)); do
    [ "$(restarts)" -ge "$2" ] && ! other_windows "$window" && return 0
    if other_windows "$window"; then
      xdotool key Return
      sleep 0.3
    fi
    sleep 0.1
  done
  return 1
}
# Opens the "Режимы" menu with a click and picks its item number $1.
menu_item() {
  xdotool mousemove --window "$window" 35 12 click 1
  sleep 0.5
  for ((k = 0; k < $1; k++)); do xdotool key Down; sleep 0.1; done
  xdotool key Return
  xdotool mousemove 0 0
}

# The file dialog an import opens: Ctrl+L opens its location field, where the
# file's full path is typed (over whatever the field proposes) and confirmed.
pick_in_file_dialog() {
  wait_for 10 other_windows "$window" || fail "no file dialog for $1"
  sleep 0.5
  latin_group
  xdotool key ctrl+l
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  sleep 0.5
  xdotool key Return
}

# F11 exports what was said; the conversation goes on.
xdotool key F11
wait_for 20 test -f "$work/base/SENDME.ZIP" || fail "F11 made no SENDME.ZIP"
wait_for 10 other_windows "$window" || fail "no box after the export"
xdotool key Return
mkdir -p "$work/mail"
mv "$work/base/SENDME.ZIP" "$work/mail/SENDME.ZIP"

# A text file chosen anywhere; the conversation starts again on the grown base.
printf '%s\n' "Фраза из выбранного файла о дальних звёздах и планетах" \
  "Ещё одна фраза из того же файла о тёплом летнем море" >"$work/phrases.txt"
menu_item 3
pick_in_file_dialog "$work/phrases.txt"
accept_until_restarts 30 1 || fail "the text import did not start the conversation again"

# The archive another copy would send, straight from where it lies.
menu_item 1
pick_in_file_dialog "$work/mail/SENDME.ZIP"
accept_until_restarts 30 2 || fail "the import from SENDME.ZIP did not start the conversation again"
[ -e "$work/mail/NSENTNEW.DIA" ] || [ -e "$work/base/NSENTNEW.DIA" ] && fail "the archive was unpacked to disk"
# The archive holds what was said before the export, offered as stored: the
# phrase as the pane shows it was typed (a busy server may have garbled it),
# upper case, its Ё read as Е, and without its last characters.
first_said=$(awk '/^VORNA: / { if (++n == 2) { print prev; exit } } { prev = $0 }' "$work/transcript.txt")
stored_form=$(printf '%s' "$first_said" | perl -CSDA -ne 'chomp; $_ = uc; s/\x{401}/\x{415}/g; print substr($_, 0, length($_) - 3)')
[ -n "$stored_form" ] || fail "the first phrase said is not in the transcript"
pane_has "$stored_form" || fail "the archive's sentence was not offered: $stored_form"

# A click in the pane leaves the typing in the input box: the conversation goes on.
xdotool mousemove --window "$window" 300 200 click 1
sleep 0.3
xdotool mousemove 0 0
after="Вот мы и снова разговариваем после двух импортов."
say "$after" || fail "no answer after the imports (a click in the pane took the focus?)"
answer=$(grep '^VORNA: ' "$work/transcript.txt" | tail -n1)
echo "after:  $answer"
import -window root "$artefacts/window-after-imports.png"

# Forgetting from the "Режимы" menu (items 5 and 6): each asks a yes/no
# question showing the sentence (Return picks its default, Yes), then says
# what was forgotten in a box of its own. The base is looked at once the
# program has ended (it holds its tables for itself while it runs).
box_id() { "$tool" list | awk -v main="$window" '$1 != main && $4 != "vorna" { print $1; exit }'; }
box_open() { test -n "$(box_id)"; }
other_box_than() { local b; b=$(box_id); test -n "$b" && test "$b" != "$1"; }
no_box() { ! box_open; }
forget_with_menu() {  # $1: the item, $2: the name of the screenshots
  menu_item "$1"
  wait_for 10 box_open || fail "no question after the menu item $1"
  local question
  question=$(box_id)
  import -window root "$artefacts/window-$2-question.png"
  xdotool key Return
  wait_for 10 other_box_than "$question" || fail "no box telling what the menu item $1 forgot"
  import -window root "$artefacts/window-$2-done.png"
  xdotool key Return
  wait_for 10 no_box || fail "the box after the menu item $1 stayed open"
}
forget_with_menu 5 forget-phrase
forget_with_menu 6 forget-answer
say "Скажи ещё что-нибудь после того, как ты кое-что забыла." || fail "no answer after forgetting"
answer=$(grep '^VORNA: ' "$work/transcript.txt" | tail -n1)

# Close the window as the title-bar button or Alt+F4 would.
"$tool" close "$window" || fail "could not send the close request"
wait_for 20 pane_has "Автор программы VORNA: " || fail "no goodbye in the pane"
wait_for 20 other_windows "$window" || fail "no last message box"
sleep 0.3
import -window root "$artefacts/window-goodbye.png"
# The thank-you line is the first line after the answer that the program
# begins with its name; the answer and the farewell may both wrap.
goodbye=$(awk -v ans="$answer" 'seen && /^VORNA: / {print; exit} $0 == ans {seen = 1}' "$work/transcript.txt")
echo "goodbye: $goodbye"
case "$goodbye" in
  "VORNA: "*) ;;
  *) fail "the goodbye does not begin with a thank-you line" ;;
esac
xdotool key Return
ended "$vorna_pid" || fail "the program did not end after the last box"
wait "$vorna_pid"; status=$?
vorna_pid=""
cp "$work/transcript.txt" "$artefacts/transcript.txt"
cp "$work/vorna.log" "$artefacts/vorna.log"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# The last phrase taught before the menu items (the base's last sentence but
# the one said after them) and the answer to it are forgotten; nothing else.
"$vorna" --list --base "$work/base" >"$work/list.txt" 2>"$work/list.err" || fail "vorna --list: $(cat "$work/list.err")"
forgotten=$(grep -c $'\t\[забыта\]$' "$work/list.txt")
[ "$forgotten" -eq 2 ] || fail "$forgotten sentences forgotten, not 2"
tail -n 2 "$work/list.txt" | head -n 1 | grep -q $'\t\[забыта\]$' || fail "the phrase taught last is not forgotten: $(tail -n 2 "$work/list.txt")"
echo "forgotten: $(grep $'\t\[забыта\]$' "$work/list.txt" | tr '\n' ' ')"
echo "PASS: screenshots in $artefacts"
