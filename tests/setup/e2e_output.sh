#!/usr/bin/env bash
# Output that the user names may be a pipe or a device, as with any
# command-line tool, in both programs: the setup's SETUP_WAV and SETUP_SHOT
# files and the game program's QLBK_WINSHOT files, sent to /dev/stdout
# through a pipe, arrive whole; sent to /dev/full, the failed write is told
# on the error stream, and the run still ends normally.
#
#   e2e_output.sh SETUP QLBK CART WORK_DIR
set -euo pipefail

setup=$1 qlbk=$2 cart=$3 work=$4
rm -rf "$work"
mkdir -p "$work/user" "$work/config" "$work/desktop" "$work/shots" "$work/game" "$work/gameshots"
work=$(cd "$work" && pwd)
unset DISPLAY WAYLAND_DISPLAY QLBK_DIR
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$work/user \
  XDG_CONFIG_HOME=$work/config XDG_DESKTOP_DIR=$work/desktop

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Runs a program with the given variables, its standard output through a
# pipe into wc -c: sets bytes, status and errors (the error stream).
run_counted() {
  local program=$1
  shift
  { env "$@" "$program" 2>"$work/errors.txt"; echo $? >"$work/status.txt"; } | wc -c >"$work/bytes.txt"
  bytes=$(tr -d ' ' <"$work/bytes.txt")
  status=$(cat "$work/status.txt")
  errors=$(cat "$work/errors.txt")
  echo "$(basename "$program") $*: $bytes bytes on the pipe, status $status"
  [ -z "$errors" ] || printf '  error stream: %s\n' "$errors"
}

# One line on the error stream that names path.
told() {
  [[ "$errors" == "Could not write \"$1\": "* && "$errors" != *$'\n'* ]]
}

# The music: one minute of it through a pipe, and a device that is full.
run_counted "$setup" SETUP_WAV=/dev/stdout
[ "$bytes" -eq 21168128 ] || fail "SETUP_WAV=/dev/stdout gave $bytes bytes, 21168128 expected"
[ "$status" -eq 0 ] || fail "SETUP_WAV=/dev/stdout: status $status"
[ -z "$errors" ] || fail "SETUP_WAV=/dev/stdout told an error"
run_counted "$setup" SETUP_WAV=/dev/full
[ "$status" -eq 0 ] || fail "SETUP_WAV=/dev/full: status $status"
told /dev/full || fail "SETUP_WAV=/dev/full was not told on one line"

# The setup's shots at iterations 8 and 18 of its first page: the first
# through the pipe, the second into a full device.
ln -s /dev/stdout "$work/shots/shot_0008_s0.ppm"
ln -s /dev/full "$work/shots/shot_0018_s0.ppm"
run_counted "$setup" SETUP_NOMUSIC=1 SETUP_FRAMES=20 "SETUP_SHOT=$work/shots"
[ "$bytes" -eq $(( 16 + 1024 * 576 * 3 )) ] || fail "the setup's shot gave $bytes bytes on the pipe"
[ "$status" -eq 0 ] || fail "SETUP_SHOT: status $status"
told "$work/shots/shot_0018_s0.ppm" || fail "the setup's shot into /dev/full was not told on one line"

# The game program's shots at presents 35, 70 and 105: the first through
# the pipe, the second into a full device, the third a file as before.
cp "$cart" "$work/game/"
ln -s /dev/stdout "$work/gameshots/win_00035.ppm"
ln -s /dev/full "$work/gameshots/win_00070.ppm"
run_counted "$qlbk" "QLBK_DIR=$work/game" QLBK_QUIT=105 "QLBK_WINSHOT=$work/gameshots"
[ "$status" -eq 0 ] || fail "QLBK_WINSHOT: status $status"
shot=$(stat -c %s "$work/gameshots/win_00105.ppm" 2>/dev/null || echo 0)
[ "$shot" -gt 0 ] && [ "$bytes" -eq "$shot" ] ||
  fail "the game's shot gave $bytes bytes on the pipe, its file holds $shot"
[[ "$errors" == *"Could not write \"$work/gameshots/win_00070.ppm\": "* ]] ||
  fail "the game's shot into /dev/full was not told"

exit "$failed"
