#!/usr/bin/env bash
# The setup in a real X server (Xvfb, 1024 x 576, started here) while its
# removal waits for another setup to let go of the setup lock: the window
# goes on drawing and answering. Linux only.
#
#   e2e_removing.sh SETUP CHECK KILLCHILD CART WORK
#
# An install, then another setup holds the lock (setup_kill_child hold) and
# the setup's page asks for the removal (Uninstall at iteration 9, Remove at
# 19). While the removal waits, a real M key press (xdotool) goes to the
# window; the screen, taken then, must be the confirm page saying
# "Removing..." with the music switched off, and no counted frame may have
# passed (no screenshot after iteration 18). Once the removal has waited
# for the lock, its page says that another setup runs (amber), nothing of
# the install changed, and with the lock free the removal takes it all.
# A screen taken after the removal had already ended (a very slow machine)
# proves nothing: the run is tried again, three times at most. Exit status
# 77 (skipped) without an X server or xdotool.
set -euo pipefail

setup=$1 check=$2 killchild=$3 cart=$4 work=$5
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work/shots" "$work/user" "$work/config" "$work/desktop"
work=$(cd "$work" && pwd)
unset WAYLAND_DISPLAY QLBK_DIR
export XDG_DATA_HOME=$work/user XDG_CONFIG_HOME=$work/config XDG_DESKTOP_DIR=$work/desktop
export SDL_AUDIODRIVER=dummy SETUP_NOMUSIC=1

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# An X server of this run's own (tests/support/xvfb.sh).
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
xvfb_pid= holder_pid= setup_pid=
cleanup() {
  [ -z "$setup_pid" ] || kill -KILL "$setup_pid" 2>/dev/null || true
  if [ -n "$holder_pid" ]; then
    touch "$work/release"
    wait "$holder_pid" 2>/dev/null || true
  fi
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
}
trap cleanup EXIT
xvfb_start "$work" 1024x576x24 || fail "Xvfb did not start"
export DISPLAY=":$xvfb_display"

"$check" widen "$cart" "$work/game.nes" || fail "cannot make the image"
folder=$("$check" installdir)
# The runs without a window leave the X server alone.
(cd "$work" && env -u DISPLAY SDL_VIDEODRIVER=dummy SETUP_AUTOPICK="$work/game.nes" \
   SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 timeout -k 10 120 "$setup") ||
  fail "the install ended with a status"
"$check" installed "$work/game.nes" 1 || fail "the install is not whole"
files=$(cd "$folder" && sha256sum -- * | sort)
before=$("$check" state | paste -sd';')

rm -f "$work/ready" "$work/release"
"$killchild" hold "$work/ready" "$work/release" >"$work/holder.txt" 2>&1 &
holder_pid=$!
for _ in $(seq 1 600); do
  [ -s "$work/ready" ] && break
  sleep 0.1
done
[ "$(cat "$work/ready" 2>/dev/null)" = held ] || fail "the lock was not held: $(cat "$work/holder.txt")"

shown=0
for attempt in 1 2 3; do
  rm -rf "$work/shots"
  mkdir -p "$work/shots"
  # The X and D-Bus client libraries keep allocations to the end of the
  # process: their leaks are not the setup's (a sanitized build's memory
  # errors are still caught).
  (cd "$work" && exec env SDL_VIDEODRIVER=x11 SETUP_SCRIPT=15,13 SETUP_FRAMES=40 \
     SETUP_SHOT="$work/shots" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
     timeout -k 10 120 "$setup" >"$work/setup.txt" 2>&1) &
  setup_pid=$!
  # Remove comes at iteration 19, right after the screenshot of iteration 18.
  for _ in $(seq 1 600); do
    [ -s "$work/shots/shot_0018_s6.ppm" ] && break
    kill -0 "$setup_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/shots/shot_0018_s6.ppm" ] || { cat "$work/setup.txt" >&2; fail "no confirm page at iteration 18"; }
  sleep 0.3
  xdotool mousemove 500 300 key m
  sleep 0.4
  import -display "$DISPLAY" -window root -depth 8 "rgb:$work/screen.rgb"
  # The removal waits two seconds for the lock: taken in time, no counted
  # frame has passed since.
  if [ ! -e "$work/shots/shot_0028_s6.ppm" ] && [ ! -e "$work/shots/shot_0028_s7.ppm" ]; then
    "$check" removingscreen "$work/screen.rgb" ||
      fail "the window did not draw and answer while its removal waited"
    shown=1
  fi
  rc=0
  wait "$setup_pid" || rc=$?
  setup_pid=
  [ "$rc" -eq 0 ] || fail "the setup ended with status $rc"
  [ "$shown" -eq 0 ] || break
  echo "the screen was taken after the removal had ended (attempt $attempt); once more"
done
[ "$shown" -eq 1 ] || fail "the screen was never taken while the removal waited"
last=$(cd "$work/shots" && ls -1 -- *.ppm | sort | tail -n 1)
[ "$last" = shot_0038_s7.ppm ] || fail "the run ended on $last; the removal's page at 38 expected"
[ "$("$check" badge "$work/shots/$last")" = warning ] || fail "not the amber page of a setup that waits"
[ "$(cd "$folder" && sha256sum -- * | sort)" = "$files" ] || fail "files of the install changed"
[ "$("$check" state | paste -sd';')" = "$before" ] || fail "the entry or the shortcuts changed"

touch "$work/release"
wait "$holder_pid" || fail "the holder failed: $(cat "$work/holder.txt")"
holder_pid=
(cd "$work" && env -u DISPLAY SDL_VIDEODRIVER=dummy SETUP_SCRIPT=15,13 SETUP_FRAMES=30 \
   timeout -k 10 120 "$setup") || fail "the removal ended with a status"
"$check" removed || fail "something of the install is left"
echo "ok"
