#!/usr/bin/env bash
# End-to-end runs of the setup program in which something happens while a
# program runs, or that run under limits the shell sets (file sizes,
# capabilities). Headless (SDL's dummy video and sound drivers).
#
#   safety_running.sh CASE SETUP CHECK CART WORK [EMULATOR [KILLCHILD]]
#
# EMULATOR is empty on Linux and the wine wrapper (| between its words) in
# the Windows tree; CHECK is setup_e2e_check, CART our test cartridge,
# KILLCHILD setup_kill_child (which holds the setup lock for a case). On
# Linux the known folders point into WORK; under wine they are those of the
# run's prefix. CASE names a case of one of the files sourced below:
#   safety_running_removal.sh  the removal by the installed uninstaller:
#                              selfremoval, killedpage, lastpage, heldlog,
#                              running, gamequits, nocopy, unreadable
#   safety_running_lock.sh     one setup at a time: heldlock, lockfile,
#                              together
#   safety_running_limits.sh   installs under limits and in the way:
#                              reinstall, writelimit, pickedself, diskfull,
#                              noentry
# each of which describes its cases at its top.
set -euo pipefail

case=$1 setup=$2 check=$3 cart=$4 work=$5 killchild=${7:-}
emulator=()
if [ -n "${6:-}" ]; then
  IFS='|' read -r -a emulator <<<"$6"
fi

rm -rf "$work"
mkdir -p "$work/shots" "$work/user" "$work/config" "$work/desktop"
work=$(cd "$work" && pwd)
unset DISPLAY WAYLAND_DISPLAY QLBK_DIR
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SETUP_NOMUSIC=1
if [ "${#emulator[@]}" -eq 0 ]; then
  export XDG_DATA_HOME=$work/user XDG_CONFIG_HOME=$work/config XDG_DESKTOP_DIR=$work/desktop
  exe="" sep=/
else
  exe=.exe sep='\'
fi

# Every process this case starts in the background carries this mark in its
# environment, so that it can be ended whatever started it (under wine the
# wrapper runs wine as a child, and the Windows program lives on when only
# the wrapper is killed).
mark="QLBK_SAFETY_MARK=$$-$RANDOM"

# Ends at once every process that carries the mark, but wine's own: a wine
# server and its services started by a marked program carry the mark too,
# and every other test of the prefix needs them.
kill_marked() {
  local environ p
  for environ in /proc/[0-9]*/environ; do
    p=${environ#/proc/}
    p=${p%/environ}
    [ "$p" != $$ ] || continue
    case $(cat "/proc/$p/comm" 2>/dev/null) in
    wineserver* | services.exe | winedevice.exe | plugplay.exe | svchost.exe | rpcss.exe | \
      explorer.exe | conhost.exe) continue ;;
    esac
    tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "$mark" && kill -KILL "$p" 2>/dev/null
  done
  return 0
}

# At the end, also of a failed case: the game program stops, and under wine
# what the case left in the shared prefix (an install, its entry,
# shortcuts) goes before the next test that shares the machine starts.
game_pid=
holder_pid=
folder=
cleanup() {
  if [ -n "$game_pid" ]; then
    kill -KILL -- "-$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  # A program holding a file lets it go when its file held goes; one holding
  # the setup lock when its release file is there.
  if [ -n "$holder_pid" ]; then
    rm -f "$work/held"
    touch "$work/release"
    wait "$holder_pid" 2>/dev/null || true
  fi
  kill_marked
  [ -z "$folder" ] || [ ! -d "$folder" ] || chmod u+rwx "$folder" 2>/dev/null || true
  if [ "${#emulator[@]}" -gt 0 ]; then
    "${emulator[@]}" "$check" clean >/dev/null 2>&1 || true
    [ -z "$folder" ] || rm -rf "$folder"
  fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The checker on the programs' system; its output on stdout.
checker() {
  "${emulator[@]}" "$check" "$@"
}

# What wine's winepath makes of the path $2 with the flag $1 (-u: where a
# system path lies on the disk; -w: how the programs name a path on the
# disk); the path itself on POSIX.
# Now and then wine ends a start of winepath without an answer (as it does
# other programs, cmake/wine-run.sh): it is asked up to three times.
winepath_of() {
  if [ "${#emulator[@]}" -eq 0 ]; then
    printf '%s\n' "$2"
    return 0
  fi
  local attempt out
  for attempt in 1 2 3; do
    out=$("${emulator[@]}" winepath "$1" "$2") && [ -n "$out" ] && { printf '%s\n' "$out"; return 0; }
    echo "winepath $1 $2: no answer (attempt $attempt of 3)" >&2
  done
  return 1
}

disk_path() {
  winepath_of -u "$1"
}

system_path() {
  winepath_of -w "$1"
}

# Runs a program of the system (the setup program when the first argument
# is -) with the environment assignments that follow it, in the work
# folder, for at most two minutes, to its end and that of the uninstaller's
# copy it may have started (run_to_end.sh); fails unless it ends with status
# 0.
run_to_end=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/run_to_end.sh
run() {
  local program=$1
  shift
  [ "$program" = - ] && program=$setup
  local rc=0
  (cd "$work" && env "$@" timeout -k 10 120 bash "$run_to_end" "${emulator[@]}" "$program") || rc=$?
  echo "$program $*: exit status $rc"
  [ "$rc" -eq 0 ] || fail "$program ended with status $rc"
}

# The screenshots of the last run, sorted, joined by ";", then removed.
take_shots() {
  local list
  list=$(cd "$work/shots" && ls -1 -- *.ppm 2>/dev/null | sort | paste -sd';' || true)
  rm -rf "$work/shots"
  mkdir -p "$work/shots"
  printf '%s' "$list"
}

# The setup program with the environment assignments given, in the work
# folder, for at most two minutes, under a file size limit of $1 KiB (bash's
# ulimit -f blocks); with "ignore" as $2 SIGXFSZ is ignored, so that a write
# past the limit fails as on a full disk. Sets rc to its exit status.
run_limited() {
  local limit=$1 signal=$2
  shift 2
  rc=0
  (
    cd "$work"
    ulimit -c 0
    ulimit -f "$limit"
    [ "$signal" != ignore ] || trap '' XFSZ
    exec env "$@" timeout -k 10 120 "$setup"
  ) || rc=$?
  echo "$setup under a limit of $limit KiB ($signal) $*: exit status $rc"
}

# The name of the last run's last screenshot ("" when none).
last_shot() {
  (cd "$work/shots" && ls -1 -- *.ppm 2>/dev/null | sort | tail -n 1 || true)
}

# The last run's last screenshot must show page $1; with $2, that badge
# (e2e_check badge) too.
expect_last_page() {
  local last
  last=$(last_shot)
  [[ $last =~ _s$1\.ppm$ ]] || fail "the run ended on '$last'; page $1 expected"
  if [ -n "${2:-}" ]; then
    local badge
    badge=$(checker badge "$(system_path "$work/shots/$last")" | tr -d '\r')
    [ "$badge" = "$2" ] || fail "$last shows the badge '$badge'; $2 expected"
  fi
  take_shots >/dev/null
}

# A screenshot of a page is 1024 x 576 RGB with a 16-byte header.
shot_bytes=$((1024 * 576 * 3 + 16))

# The size of a file in bytes.
size_of() {
  stat -c %s "$1"
}

# The entry and shortcuts as the checker prints them, joined by ";".
state() {
  checker state | tr -d '\r' | paste -sd';'
}

# The install log's lines, sorted, one a line.
log_lines() {
  tr -d '\r' <"$folder/install.log" | sed '/^$/d' | sort
}

# Waits until the holder started in the background ($holder_pid, its output
# in holder.txt) has written the file $1; fails when the holder ends first,
# and is false when a minute passes.
await_holder() {
  for _ in $(seq 1 600); do
    [ ! -s "$1" ] || return 0
    kill -0 "$holder_pid" 2>/dev/null || { cat "$work/holder.txt" >&2; fail "the holder ended"; }
    sleep 0.1
  done
  return 1
}

# Starts setup_kill_child's job $1 (hold: it holds the setup lock; squat:
# it keeps another object under the lock's mutex name) in the background,
# until the file release is there, and waits until it says $2 (held,
# squatted) in the file ready.
start_holder() {
  rm -f "$work/ready" "$work/release"
  (cd "$work" && exec env "$mark" "${emulator[@]}" "$killchild" "$1" \
     "$(system_path "$work/ready")" "$(system_path "$work/release")" >"$work/holder.txt" 2>&1) &
  holder_pid=$!
  await_holder "$work/ready" || fail "setup_kill_child $1 did not begin within a minute"
  [ "$(cat "$work/ready")" = "$2" ] || fail "setup_kill_child $1 says: $(cat "$work/ready")"
}

# Starts the installed game program in its folder, kept running (far more
# frames than the case takes), in a process group of its own, and waits
# until it has run 35 frames.
start_game() {
  rm -rf "$work/gameshots"
  mkdir -p "$work/gameshots"
  (cd "$folder" && exec setsid env QLBK_QUIT=1000000 QLBK_WINSHOT="$work/gameshots" \
     "${emulator[@]}" "$folder_sys${sep}QLBK$exe" >"$work/game.txt" 2>&1) &
  game_pid=$!
  local i
  for i in $(seq 1 600); do
    [ -s "$work/gameshots/win_00035.ppm" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.txt" >&2; fail "the game ended"; }
    sleep 0.1
  done
  fail "the game program did not run 35 frames within a minute"
}

# Ends the game program started above and waits for it.
stop_game() {
  kill -KILL -- "-$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# The last step of each case: the installed uninstaller, Remove at
# iteration 9 and about five seconds open afterwards, removes everything,
# its folder included. Under wine a newly started program now and then
# ends before it has run at all: there the uninstaller, still in place, is
# run once more.
remove_all() {
  local attempt
  for attempt in 1 2; do
    run "$folder_sys${sep}Uninstall$exe" SETUP_SCRIPT=13 SETUP_FRAMES=30
    if checker gone "$folder_sys"; then
      checker removed || fail "something of the install is left"
      return 0
    fi
    [ "${#emulator[@]}" -gt 0 ] && [ "$attempt" -eq 1 ] || break
    echo "the uninstaller's copy did not run under wine; running the uninstaller again"
  done
  fail "the install folder stayed: $(ls -A "$folder" 2>/dev/null | paste -sd' ')"
}

# Our cartridge in the game's shape, installed with both shortcuts or none.
install() {
  local script=$1 links=$2
  run - SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT="$script" SETUP_FRAMES=100000 \
    SETUP_SHOT="$shots_sys"
  local shots
  shots=$(take_shots)
  [[ $shots =~ _s4\.ppm$ ]] || fail "the install ended on another page than All done: $shots"
  checker installed "$work/game.nes" "$links" || fail "the install is not whole"
}

# A machine without an install (an earlier failed run may have left one).
checker clean >/dev/null || fail "cannot clean the machine"
checker widen "$cart" "$work/game.nes" || fail "cannot make the image"
folder_sys=$(checker installdir | tr -d '\r')
folder=$(disk_path "$folder_sys")
[ -n "$folder" ] || fail "no install folder"
rm -rf "$folder"
# The screenshots' folder as the programs name it: the uninstaller's copy
# runs in the temporary folder, where a path from "/" would name another.
shots_sys=$(system_path "$work/shots")
# The temporary folder on the disk, and the copies of the uninstaller in it.
temp=$(disk_path "$(checker tempdir | tr -d '\r')")
copies() {
  (cd "$temp" && ls -1A 2>/dev/null | grep '^Quillbrook-uninstall-' | sort || true)
}
# The copies there now that are not in the list $1.
new_copies() {
  comm -13 <(printf '%s\n' "$1" | sed '/^$/d') <(copies)
}

# The pids of the processes of the setup (an uninstaller, its copy, a
# setup) that carry the marker $1 in their environment.
marked_setups() {
  local comm p
  for comm in /proc/[0-9]*/comm; do
    p=${comm%/comm}
    case $(cat "$comm" 2>/dev/null) in
    Quillbrook-unin* | Uninstall* | setup*) ;;
    *) continue ;;
    esac
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "$1" && echo "${p#/proc/}"
  done
  return 0
}

# Waits a minute at the most until no process of the setup carries the
# marker $1.
await_marked_end() {
  for _ in $(seq 1 600); do
    [ -n "$(marked_setups "$1")" ] || return 0
    sleep 0.1
  done
  fail "the uninstaller still runs a minute on"
}

# Starts the installed uninstaller in the background with the marker $1
# and the environment assignments that follow, in the work folder; its
# output goes to uninstaller.txt.
start_uninstaller() {
  local marker=$1
  shift
  (cd "$work" && exec env "$marker" "$@" "${emulator[@]}" "$folder_sys${sep}Uninstall$exe" \
     >"$work/uninstaller.txt" 2>&1) &
  uninstaller_pid=$!
}

# False once neither the uninstaller started with the marker $1 nor a copy
# it started has run for five seconds (the copy takes a moment to start
# after the uninstaller has ended); counts in idle, which the caller sets
# to 0 first.
uninstaller_gone() {
  if [ -n "$(marked_setups "$1")" ] || kill -0 "$uninstaller_pid" 2>/dev/null; then
    idle=0
    return 0
  fi
  idle=$((idle + 1))
  [ "$idle" -lt 50 ] && return 0
  cat "$work/uninstaller.txt" >&2
  return 1
}

# Waits until the removal of the uninstaller started with the marker $1 has
# taken the install's game program, and so its last page shows, while it
# runs on.
await_removal() {
  idle=0
  for _ in $(seq 1 600); do
    [ -e "$folder/QLBK$exe" ] || return 0
    uninstaller_gone "$1" || fail "the uninstaller ended before its removal was seen"
    sleep 0.1
  done
  fail "the removal did not happen within a minute"
}

# Waits until the last page ("Removed", page 7) of the uninstaller started
# with the marker $1 has been drawn whole; its screenshot's name goes to
# page.
await_last_page() {
  idle=0
  page=
  for _ in $(seq 1 600); do
    page=$(cd "$work/shots" && ls -1 -- *_s7.ppm 2>/dev/null | sort | head -n 1 || true)
    [ -z "$page" ] || [ "$(size_of "$work/shots/$page")" -ne "$shot_bytes" ] || return 0
    page=
    uninstaller_gone "$1" || fail "the uninstaller ended before its last page"
    sleep 0.1
  done
  fail "the last page did not show within a minute"
}

# The case itself: the function running_case_<CASE> of the file that holds
# it.
cases_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for group in removal lock limits; do
  # shellcheck source=/dev/null
  . "$cases_dir/safety_running_$group.sh"
done
declare -F "running_case_$case" >/dev/null || fail "unknown case $case"
"running_case_$case"
echo "passed: $case"
