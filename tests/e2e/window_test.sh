#!/usr/bin/env bash
# The conversation window under a private Xvfb: start `vorna` on a fresh
# base, type a phrase into the input box, press Enter, read the answer back
# from the transcript pane, close the window as a window manager would, see
# the goodbye, and keep screenshots.
#
#   window_test.sh VORNA X11_WINDOW_TOOL ARTEFACT_DIR
#
# The pane is read through VORNA_TRANSCRIPT_FILE: after every change the
# window writes the control's whole text there. Exit 77 (skipped) only when
# Xvfb is missing.
set -uo pipefail

vorna=$1 tool=$2 artefacts=$3

if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (Debian package xvfb); the window test needs it"
  exit 77
fi
for need in xdotool import; do
  command -v "$need" >/dev/null || { echo "FAIL: $need is missing (see scripts/setup-debian.sh)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-window-XXXXXX")
xvfb_pid="" vorna_pid=""
cleanup() {
  [ -n "$vorna_pid" ] && kill "$vorna_pid" 2>/dev/null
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

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A private display: Xvfb picks a free number and tells it through fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for 10 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=":$(head -n1 "$work/display")"
export DISPLAY=$display

"$vorna" --new-base "$work/base" >/dev/null || fail "could not write a fresh base"

VORNA_TRANSCRIPT_FILE="$work/transcript.txt" "$vorna" --base "$work/base" >"$work/vorna.log" 2>&1 &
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
xdotool type --delay 15 "$phrase"
xdotool key Return

# Words the base does not know bring up the spelling question; its default
# button is Yes.
answered() { grep -A1 -xF -- "$phrase" "$work/transcript.txt" 2>/dev/null | grep -q '^VORNA: '; }
for ((round = 0; round < 100; round++)); do
  answered && break
  if other_windows "$window"; then
    xdotool key Return
    sleep 0.5
  fi
  sleep 0.1
done
answered || fail "the typed phrase and an answer did not appear in the pane"
answer=$(grep -A1 -xF -- "$phrase" "$work/transcript.txt" | tail -n1)
echo "typed:  $phrase"
echo "answer: $answer"
import -window root "$artefacts/window-answer.png"

# Close the window as the title-bar button or Alt+F4 would.
"$tool" close "$window" || fail "could not send the close request"
wait_for 20 pane_has "Моя страничка в INTERNET: " || fail "no goodbye in the pane"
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
for ((i = 0; i < 100; i++)); do
  kill -0 "$vorna_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$vorna_pid" 2>/dev/null && fail "the program did not end after the last box"
wait "$vorna_pid"; status=$?
vorna_pid=""
cp "$work/transcript.txt" "$artefacts/transcript.txt"
cp "$work/vorna.log" "$artefacts/vorna.log"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASS: screenshots in $artefacts"
