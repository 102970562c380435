#!/usr/bin/env bash
# Measures what the game program costs at real time: a 10-second run (600
# frames at the paced 60 frames per second) on our own test cartridge, with
# the CPU time and peak memory it took. Not a test: it prints figures and
# says whether they stay under a quarter of one core and 64 MB.
#
#   scripts/measure-play.sh [BUILD_DIR] [dummy|x11|x11-soft] [audio|timer]
#
# dummy (default): SDL's dummy video driver (software renderer). x11: a
# 960 x 720 window in an Xvfb server started here, drawn with OpenGL (which
# Mesa emulates on the CPU when there is no graphics card). x11-soft: the
# same window with SDL's software renderer and no OpenGL. audio (default): paced by the queued sound of SDL's dummy
# sound device; timer: no sound device, paced by the frame timer.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/linux}
video=${2:-dummy}
pacing=${3:-audio}
qlbk=$build/shell/QLBK
cart=$(ls "$build"/testcart/*.nes 2>/dev/null | head -n 1 || true)
if [ ! -x "$qlbk" ] || [ -z "$cart" ]; then
  echo "measure: build QLBK and testcart in $build first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qlbk-measure.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$cart" "$work/"
printf 'display=0\nwindow=960x720\n' >"$work/qlbknative.ini"

env_args=(SDL_VIDEODRIVER=dummy)
if [ "$video" = x11 ] || [ "$video" = x11-soft ]; then
  display=
  for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
  done
  Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  env_args=(SDL_VIDEODRIVER=x11 DISPLAY=":$display")
fi
if [ "$video" = x11-soft ]; then
  # The same window drawn by SDL's software renderer straight into shared
  # memory, with no OpenGL (on a machine without a graphics card, OpenGL is
  # itself emulated in software and dominates the figures).
  env_args=(SDL_VIDEODRIVER=x11 DISPLAY=":$display" SDL_RENDER_DRIVER=software
            SDL_FRAMEBUFFER_ACCELERATION=0)
fi
if [ "$pacing" = timer ]; then
  env_args+=(SDL_AUDIODRIVER=none-such)   # no device opens: timer pacing
else
  env_args+=(SDL_AUDIODRIVER=dummy)
fi

start=$(date +%s.%N)
/usr/bin/time -f '%U %S %M' -o "$work/time.txt" \
  env "${env_args[@]}" QLBK_DIR="$work" QLBK_QUIT=600 QLBK_STATS=1 "$qlbk" 2>"$work/stderr.txt"
end=$(date +%s.%N)

read -r user sys maxrss_kb <"$work/time.txt"
awk -v u="$user" -v s="$sys" -v m="$maxrss_kb" -v a="$start" -v b="$end" \
    -v video="$video" -v pacing="$pacing" -v stats="$(grep '^frames' "$work/stderr.txt")" 'BEGIN {
  wall = b - a; cpu = u + s; share = cpu / wall; mb = m / 1024;
  printf "video %s, pacing %s: %s\n", video, pacing, stats;
  printf "wall %.2f s, CPU %.2f s (user %.2f, system %.2f): %.1f %% of one core\n",
         wall, cpu, u, s, share * 100;
  printf "peak resident memory %.1f MB\n", mb;
  ok = (share < 0.25 && mb < 64);
  printf "%s: under a quarter of one core and under 64 MB\n", ok ? "yes" : "NO";
  exit ok ? 0 : 1 }'
