#!/usr/bin/env bash
# The game program in a real X server (Xvfb, 1920 x 1080, started here):
# a windowed run and two borderless-fullscreen runs, each of whose
# screenshots must show the game picture exactly where the presentation
# rules place it for that output size, with black around it.
#
#   e2e_xvfb.sh QLBK E2E_CHECK CARTRIDGE WORK_DIR
# Exit status 77 (skipped) when no window manager is installed.
set -euo pipefail

qlbk=$1 check=$2 cart=$3 work=$4
if [ ! -f "$cart" ]; then
  echo "no test cartridge at $cart (build the testcart target)" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"

# Xvfb picks a free display number itself (-displayfd), taking the lock
# atomically, so tests started at the same moment, in this tree or another,
# never share a server.
display=
xvfb_pid=
trap 'if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  display=$(head -n 1 "$work/display" 2>/dev/null || true)
  [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && break
  display=
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  cat "$work/xvfb.log" >&2 || true
  echo "Xvfb did not start" >&2
  exit 1
fi

# Fullscreen is granted by the window manager (SDL asks for it through the
# _NET_WM_STATE protocol), so the borderless runs need one: jwm, a small
# one from Debian's packages.
wm_pid=
start_wm() {
  DISPLAY=":$display" jwm >"$work/wm.log" 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true
        kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
  sleep 1
}

# run NAME SETTINGS-TEXT OW OH X Y W H: one run of 40 frames, then the
# screenshot of the 35th present is checked.
run() {
  local name=$1 ini=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir/game" "$dir/shots"
  cp "$cart" "$dir/game/"
  printf '%b' "$ini" >"$dir/game/qlbknative.ini"
  env -u WAYLAND_DISPLAY DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    QLBK_DIR="$dir/game" QLBK_QUIT=40 QLBK_WINSHOT="$dir/shots" \
    "$qlbk" 2>"$dir/stderr.txt" || {
      echo "$name: exit status $?" >&2
      cat "$dir/stderr.txt" >&2
      exit 1
    }
  echo "$name: $(head -c 20 "$dir/shots/win_00035.ppm" | head -n 2 | tr '\n' ' ')"
  "$check" picture "$dir/shots/win_00035.ppm" "$cart" 35 "$@"
  # For looking at: the same shot as a PNG, when ImageMagick is there.
  if command -v convert >/dev/null 2>&1; then
    convert "$dir/shots/win_00035.ppm" "$dir/win_00035.png" || true
  fi
}

# Windowed 960 x 720, 4:3 with pixel-perfect scaling: (32, 24, 896, 672).
run windowed 'display=0\nwindow=960x720\naspect=0\ninteger=1\n' 960 720 32 24 896 672
if ! command -v jwm >/dev/null 2>&1; then
  echo "no window manager for the fullscreen runs: install jwm" >&2
  exit 77
fi
start_wm
# Windowed again, now under the window manager.
run windowed-wm 'display=0\nwindow=960x720\naspect=0\ninteger=1\n' 960 720 32 24 896 672
# Borderless on the 1920 x 1080 screen, 4:3 pixel-perfect: (362, 92, 1195, 896).
run borderless-4x3 'display=1\naspect=0\ninteger=1\n' 1920 1080 362 92 1195 896
# Borderless, square pixels: (343, 0, 1234, 1080).
run borderless-square 'display=1\naspect=4\ninteger=0\n' 1920 1080 343 0 1234 1080
echo "all placements match"
