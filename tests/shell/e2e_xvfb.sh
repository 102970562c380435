#!/usr/bin/env bash
# The game program in a real X server (Xvfb, 1920 x 1080, started here).
#
#   e2e_xvfb.sh QLBK E2E_CHECK CARTRIDGE WORK_DIR [placement|hover]
#
# placement (the default): a windowed run and two borderless-fullscreen
#   runs, each of whose screenshots must show the game picture exactly where
#   the presentation rules place it for that output size, with black around
#   it.
# hover: the settings menu driven by real key presses (xdotool) while the
#   pointer rests over another row: F12, Down, Right, Right must step the
#   window size twice, however the window changes under the pointer; then a
#   real move of the pointer selects the row it is over.
# Exit status 77 (skipped) when no window manager (or, for hover, no
# xdotool) is installed.
set -euo pipefail

qlbk=$1 check=$2 cart=$3 work=$4 mode=${5:-placement}
if [ ! -f "$cart" ]; then
  echo "no test cartridge at $cart (build the testcart target)" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"

# An X server of this run's own (tests/support/xvfb.sh).
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
xvfb_pid=
trap 'if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi' EXIT
if ! xvfb_start "$work" 1920x1080x24; then
  echo "Xvfb did not start" >&2
  exit 1
fi
display=$xvfb_display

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

if [ "$mode" = hover ]; then
  if ! command -v jwm >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "the hover run needs jwm and xdotool: install them" >&2
    exit 77
  fi
  start_wm
  export DISPLAY=":$display"
  dir="$work/hover"
  ini="$dir/game/qlbknative.ini"
  mkdir -p "$dir/game"
  cp "$cart" "$dir/game/"
  printf 'display=1\nwindow=640x480\nfullscreen_res=1920x1080\naspect=3\nvolume=55\n' >"$ini"

  # wait_for TEXT: until the settings file holds TEXT (at most 60 s).
  wait_for() {
    for _ in $(seq 1 600); do
      grep -q "$1" "$ini" 2>/dev/null && return 0
      kill -0 "$qlbk_pid" 2>/dev/null || break
      sleep 0.1
    done
    echo "the settings file never held $1:" >&2
    cat "$ini" >&2
    exit 1
  }

  # The pointer rests over "Aspect ratio" of the borderless menu (the
  # overlay fills the 1920 x 1080 screen: row 3 at overlay y 346-389),
  # before the window appears under it.
  xdotool mousemove 960 552
  env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    QLBK_DIR="$dir/game" QLBK_STATS=1 "$qlbk" 2>"$dir/stderr.txt" &
  qlbk_pid=$!
  trap 'kill "$qlbk_pid" 2>/dev/null || true; wait "$qlbk_pid" 2>/dev/null || true
        kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true
        kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
  window=$(xdotool search --sync --onlyvisible --name '^Quillbrook$' | head -n 1)
  xdotool windowfocus --sync "$window"
  # F12 opens the menu on "Display mode", Down selects "Window size", Right
  # makes the game windowed at the next size, 800 x 600: the window changes
  # under the resting pointer, and SDL reports motions there.
  xdotool key F12
  xdotool key Down
  xdotool key Right
  wait_for '^window=800x600'
  sleep 1 # let every report of the change arrive before the next key
  # The keyboard's row is still "Window size": the next size, 960 x 720.
  xdotool key Right
  wait_for '^window=960x720'
  # A real move of the pointer over "VSync" (row 6, overlay y 490-533) of
  # the 960 x 720 window (overlay at y 90, scale 0.75) selects that row.
  xdotool mousemove --window "$window" 480 468
  xdotool mousemove --window "$window" 480 474
  sleep 1
  xdotool key Right
  wait_for '^vsync=1'
  kill -TERM "$qlbk_pid"
  status=0
  wait "$qlbk_pid" || status=$?
  cat "$dir/stderr.txt"
  if [ "$status" -ne 0 ]; then
    echo "hover: exit status $status" >&2
    exit 1
  fi
  expected=$'; Quillbrook native - settings (F12 in game)\ndisplay=0\nwindow=960x720\nfullscreen_res=1920x1080\naspect=3\nsmooth=0\ninteger=0\nvsync=1\nvolume=55'
  if [ "$(cat "$ini")" != "$expected" ]; then
    echo "hover: the settings file shows other changes than the chosen ones:" >&2
    cat "$ini" >&2
    exit 1
  fi
  echo "hover: only the chosen settings changed"
  exit 0
fi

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
