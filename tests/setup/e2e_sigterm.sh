#!/usr/bin/env bash
# The setup program ends on SIGTERM: a run idling on its first page gets the
# signal and must end by itself, promptly and with status 0.
#
#   e2e_sigterm.sh SETUP WORK_DIR
#
# The signal is sent once SDL has taken it over (its handler shows in
# /proc/PID/status) and the loop has had time to reach its idle wait; the
# program then has 20 seconds to end. Prints how long it took.
set -euo pipefail

setup=$1 work=$2
rm -rf "$work"
mkdir -p "$work/user" "$work/config" "$work/desktop"

env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  SETUP_NOMUSIC=1 XDG_DATA_HOME="$work/user" XDG_CONFIG_HOME="$work/config" \
  XDG_DESKTOP_DIR="$work/desktop" "$setup" >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT

# Bit 15 of SigCgt: SIGTERM is caught (SDL installs its handler at start).
caught() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}
for _ in $(seq 1 300); do
  caught && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the setup ended before the signal:" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  sleep 0.1
done
if ! caught; then
  echo "the setup never took SIGTERM over" >&2
  exit 1
fi
sleep 2

start=$(date +%s%N)
kill -TERM "$pid"
ended=0
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then
    ended=1
    break
  fi
  # A zombie has ended too; wait below collects its status.
  if [ "$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$pid/status" 2>/dev/null)" = Z ]; then
    ended=1
    break
  fi
  sleep 0.1
done
if [ "$ended" -ne 1 ]; then
  echo "the setup still runs 20 seconds after SIGTERM" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
trap - EXIT
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the setup ended $elapsed ms after SIGTERM with status $status"
if [ "$status" -ne 0 ]; then
  cat "$work/out.txt" >&2
  exit 1
fi
