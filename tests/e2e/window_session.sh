# Shared by the window tests (sourced): what they need on the machine, a
# bounded wait, and a private Xvfb display.

display=""

# Exit 77 (skipped) only when Xvfb is missing; the other tools are required.
require_window_tools() {
  if ! command -v Xvfb >/dev/null; then
    echo "SKIPPED: Xvfb is not installed (Debian package xvfb); the window test needs it"
    exit 77
  fi
  local need
  for need in xdotool import setxkbmap; do
    command -v "$need" >/dev/null || { echo "FAIL: $need is missing (see scripts/setup-debian.sh)"; exit 1; }
  done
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

# Starts a private display in the folder $1 and exports DISPLAY; sets
# xvfb_pid and display. Xvfb picks a free number and tells it through fd 3.
# -noreset: the server would otherwise reset when its last client leaves (a
# box closed before the next program starts), and a program connecting
# meanwhile is refused.
start_display() {
  exec 3>"$1/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  wait_for 10 test -s "$1/display" || { cat "$1/xvfb.log"; fail "Xvfb did not start"; }
  display=":$(head -n1 "$1/display")"
  export DISPLAY=$display
  # A Russian group beside the Latin one: xdotool then types Cyrillic through
  # keys the map already has, instead of remapping a spare key for each letter
  # (which a busy server now and then misses, garbling the phrase).
  setxkbmap -layout us,ru || fail "setxkbmap could not add the Russian group"
}

# xdotool leaves the Russian group locked after a Cyrillic letter; Latin text
# and shortcuts go after the key that locks the first group again.
latin_group() { xdotool key ISO_First_Group; }
