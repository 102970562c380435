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
# run's prefix. CASE is one of:
#   reinstall   install; the installed game program runs; a reinstall into
#               the same folder (Windows: the running program cannot be
#               replaced) ends on the failed page, (POSIX: the new file takes
#               its name while the running one goes on) or on the done page,
#               and its log lists every earlier file; once the game has ended
#               the installed uninstaller removes everything
#   running     (Windows: a running program's file cannot be deleted) the
#               installed uninstaller's Remove while the game runs keeps
#               QLBK.exe, the uninstaller, the log as it was and the entry,
#               and nothing deletes the uninstaller later; once the game has
#               ended a second run removes everything
#   selfremoval the installed uninstaller, kept open after Remove: when its
#               removal has happened the whole install folder is gone while
#               the uninstaller (under wine its copy in the temporary folder)
#               still runs, and no other process carries a marker of its
#               environment (Linux: a helper would be a fork of it; wine: a
#               cmd.exe); once it has ended no process of it is left (wine:
#               the command that deletes the copy ends within seconds, and
#               the copy is gone)
#   writelimit  (POSIX) an install under a file size limit (ulimit -f) that
#               the game program, the image and a screenshot stay under and
#               the uninstaller passes. Killed there (SIGXFSZ): every file
#               it left but install.log is listed in install.log, a retry
#               ends on the done page and the installed uninstaller removes
#               everything. With SIGXFSZ ignored, as a disk that fills: the
#               failed page, no entry, no shortcut, the new install folder
#               gone again, and the setup's first page as on a machine
#               without an install (no Uninstall)
#   pickedself  (POSIX) a reinstall that picks the installed Quillbrook.nes
#               itself (grown past the game program and a screenshot, as
#               trailing bytes) under a file size limit that its copy passes,
#               SIGXFSZ ignored: the failed page, and the picked image as it
#               was; without the limit the same reinstall ends on the done
#               page with those bytes installed
#   unreadable  (POSIX) the install folder made one the user cannot enter,
#               then its log one the user cannot read (mode 000; as root the
#               setup runs without the capabilities that pass file
#               permissions): Remove on the setup's page says that the
#               install's list cannot be read, naming it (pixel for pixel),
#               and leaves every file, the entry and the shortcuts; with the
#               mode back a second Remove takes it all
#   heldlog     (Windows) install.log held open by another program, without
#               sharing its deletion, while the installed uninstaller (its
#               copy) removes: its page says not all was removed, and the
#               uninstaller (put back), the log naming it and the entry
#               stay; once the log is free a run from the setup's first page
#               finishes it. The same on the setup's page, and once the log
#               is free the installed uninstaller removes everything
#   killedpage  the installed uninstaller (under wine its copy) killed while
#               its last page ("Removed") shows: nothing of the install is
#               left, only at most the copy in the temporary folder; the
#               next install ends on the done page and its uninstaller
#               removes everything
#   lastpage    an install started while the installed uninstaller (its
#               copy) shows its last page after its removal: once both have
#               ended, and a few seconds more, the install is whole (files,
#               log, uninstaller, entry, shortcuts), and its own uninstaller
#               removes it
#   gamequits   (POSIX) the game runs from the install during the installed
#               uninstaller's removal and quits (writing its settings) after
#               it, while the last page shows: once the uninstaller has
#               ended, no file is left in, and no folder at, the install's
#               place
#   nocopy      (Windows) the temporary folder unusable (TMP and TEMP name a
#               file): the installed uninstaller's page says that nothing was
#               removed, and every file, the entry and the shortcuts stay;
#               beside it TMP and TEMP naming a folder: the copy removes
#               everything, and is gone from that folder once it has ended
#   heldlock    another setup holds the setup lock (setup_kill_child hold):
#               an install ends on the failed page, Remove on the setup's
#               page and the installed uninstaller say nothing was removed,
#               and every file, the entry and the shortcuts stay as they
#               were; once it lets go, or is killed, the lock is free at once
#   lockfile    the setup lock cannot be used at all (POSIX: a link to a file,
#               a FIFO or a file the user cannot open at setup.lock, or a
#               store folder the user cannot write without one; Windows:
#               another kind of object under the mutex's name): an install
#               ends on the failed page, Remove on the setup's page and the
#               installed uninstaller say nothing was removed, every file,
#               the entry and the shortcuts stay as they were, and a link's
#               target is neither followed nor written; with a lock file as
#               an earlier run leaves it the installed uninstaller removes
#               everything
#   diskfull    (POSIX, as root) the install folder on a small disk of its
#               own (a tmpfs in a mount namespace of the case's): too small
#               for the game program, full at the image, read-only, and then
#               one the user may not write: each install ends on the failed
#               page saying why, pixel for pixel as the page says it, with
#               the disk left empty and no entry or shortcut; on the
#               machine's own disk the install is whole and the installed
#               uninstaller removes everything. Skipped (77) where no such
#               disk can be made
#   noentry     (POSIX) the uninstall entry cannot be written (a file in the
#               way of its folder in the store): the install ends on the
#               done page, which says
#               so in the line under the settings hint where a whole install
#               names where it is removed (the rest of the page as a whole
#               install's); no entry, both shortcuts, and the installed
#               uninstaller removes everything
#   together    (POSIX) two setups started at once, again and again: an
#               install beside a removal of the same install, and two first
#               installs into one folder. Each round ends on a whole install
#               or on none, and each page says what its setup did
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

case $case in
reinstall)
  install 4,6,0,11 1
  before=$(log_lines)
  start_game
  # Windows cannot replace the running game program; POSIX replaces its
  # name while the running program goes on.
  run - SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 \
    SETUP_SHOT="$shots_sys"
  shots=$(take_shots)
  if [ "${#emulator[@]}" -gt 0 ]; then
    [[ $shots =~ _s5\.ppm$ ]] || fail "the reinstall did not end on the failed page: $shots"
  else
    [[ $shots =~ _s4\.ppm$ ]] || fail "the reinstall did not end on the done page: $shots"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended when it was replaced"
  fi
  stop_game
  after=$(log_lines)
  missing=$(comm -23 <(printf '%s\n' "$before") <(printf '%s\n' "$after"))
  [ -z "$missing" ] || fail "the failed reinstall lost log lines: $missing"
  [ "$(state)" = "entry $folder_sys;desktop yes;programs yes" ] || fail "state $(state)"
  remove_all
  ;;
running)
  [ "${#emulator[@]}" -gt 0 ] || fail "a Windows case"
  install 4,6,0,11 1
  before=$(log_lines)
  start_game
  run "$folder_sys${sep}Uninstall$exe" SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT="$shots_sys"
  shots=$(take_shots)
  [ "$shots" = "shot_0008_s6.ppm;shot_0018_s7.ppm" ] || fail "uninstaller shots: $shots"
  # Well after it ended (a deleting command would have run by now), the
  # game program, the uninstaller, the log as it was and the entry are
  # there; the rest is gone.
  sleep 5
  left=$(cd "$folder" && ls -A | sort | paste -sd' ')
  [ "$left" = "QLBK.exe Uninstall.exe install.log" ] || fail "the folder holds: $left"
  [ "$(state)" = "entry $folder_sys;desktop no;programs no" ] || fail "state $(state)"
  [ "$(log_lines)" = "$before" ] || fail "the log lists: $(log_lines | paste -sd' ')"
  stop_game
  remove_all
  ;;
selfremoval)
  install 4,7,8,6,11 0
  marker="QLBK_SAFETY_MARKER=$$-$RANDOM"
  before=$(copies)
  # Remove at iteration 9, then about eight seconds open.
  start_uninstaller "$marker" SETUP_SCRIPT=13 SETUP_FRAMES=42
  for _ in $(seq 1 600); do
    [ -e "$folder/QLBK$exe" ] || break
    [ -n "$(marked_setups "$marker")" ] || kill -0 "$uninstaller_pid" 2>/dev/null || break
    sleep 0.1
  done
  showing=$(marked_setups "$marker")
  if [ -e "$folder/QLBK$exe" ] && [ -z "$showing" ]; then
    [ "${#emulator[@]}" -gt 0 ] || fail "the removal did not happen"
    echo "the uninstaller's copy did not run under wine; running the uninstaller again"
    remove_all
    exit 0
  fi
  [ -n "$showing" ] || fail "the uninstaller ended before the check"
  [ ! -e "$folder" ] || fail "while the uninstaller runs its folder holds: $(ls -A "$folder" | paste -sd' ')"
  # Every process that carries the marker, but the one that shows the pages
  # (and the wine wrapper that started it).
  carriers=()
  for environ in /proc/[0-9]*/environ; do
    p=${environ#/proc/}
    p=${p%/environ}
    tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "$marker" || continue
    name=$(cat "/proc/$p/comm" 2>/dev/null || true)
    if [ "${#emulator[@]}" -eq 0 ]; then
      [ "$p" = "$showing" ] || carriers+=("$p $name")
    elif [ "${name,,}" = cmd.exe ]; then
      carriers+=("$p $name")
    fi
  done
  [ "${#carriers[@]}" -eq 0 ] || fail "a helper runs while the uninstaller does: ${carriers[*]}"
  wait "$uninstaller_pid" || fail "the uninstaller ended with status $?"
  cat "$work/uninstaller.txt"
  await_marked_end "$marker"
  # Once it has ended: no process of it at all on Linux; under wine the
  # command that deletes the copy ends within seconds, and the copy is gone.
  for _ in $(seq 1 300); do
    left=()
    for environ in /proc/[0-9]*/environ; do
      p=${environ#/proc/}
      p=${p%/environ}
      tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "$marker" || continue
      name=$(cat "/proc/$p/comm" 2>/dev/null || true)
      [ "${#emulator[@]}" -gt 0 ] && [ "${name,,}" != cmd.exe ] || left+=("$p $name")
    done
    [ "${#left[@]}" -gt 0 ] || [ -n "$(new_copies "$before")" ] || break
    [ "${#emulator[@]}" -gt 0 ] || fail "left running after the uninstaller ended: ${left[*]}"
    sleep 0.1
  done
  [ "${#left[@]}" -eq 0 ] || fail "left running after the uninstaller ended: ${left[*]}"
  [ -z "$(new_copies "$before")" ] || fail "the uninstaller's copy stayed: $(new_copies "$before" | paste -sd' ')"
  checker removed || fail "something of the install is left"
  ;;
writelimit)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  # The first page of a machine without an install.
  run - SETUP_FRAMES=10 SETUP_SHOT="$shots_sys"
  cp "$work/shots/shot_0008_s0.ppm" "$work/first_page.ppm"
  take_shots >/dev/null
  # An honest install, for the sizes: a limit between the largest of the
  # game program, the image and a screenshot and the uninstaller.
  install 4,6,0,11 1
  largest=$shot_bytes
  for f in "$folder/QLBK" "$folder/Quillbrook.nes"; do
    [ "$(size_of "$f")" -le "$largest" ] || largest=$(size_of "$f")
  done
  uninstaller=$(size_of "$folder/Uninstall")
  [ "$uninstaller" -gt $((largest + 8192)) ] || fail "the uninstaller is too small to be cut"
  limit=$(((largest + uninstaller) / 2 / 1024))
  remove_all

  # Killed while it copies the uninstaller: the log names all it left.
  run_limited "$limit" kill SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 \
    SETUP_FRAMES=100000
  [ "$rc" -eq $((128 + 25)) ] || fail "the install was not ended by SIGXFSZ: status $rc"
  logged=$(log_lines)
  left=0
  for f in "$folder"/*; do
    [ "$f" != "$folder/install.log" ] || continue
    left=$((left + 1))
    grep -qxF -- "$f" <<<"$logged" || fail "$f is not in the log: $logged"
  done
  [ "$left" -ge 4 ] || fail "the install was killed before it wrote its files: $(ls -A "$folder")"
  [ "$(state)" = "entry -;desktop no;programs no" ] || fail "state $(state)"
  # Once there is room, the retry finishes it, and the removal takes all.
  install 4,6,0,11 1
  remove_all

  # A disk that fills while the uninstaller is copied: the failed page,
  # and nothing of the install is left.
  run_limited "$limit" ignore SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 \
    SETUP_FRAMES=100000 SETUP_SHOT="$shots_sys"
  [ "$rc" -eq 0 ] || fail "the setup ended with status $rc"
  expect_last_page 5 cross
  [ "$(state)" = "entry -;desktop no;programs no" ] || fail "state $(state)"
  [ ! -e "$folder" ] || fail "the failed install left $(ls -A "$folder" | paste -sd' ')"
  run - SETUP_FRAMES=10 SETUP_SHOT="$shots_sys"
  cmp -s "$work/shots/shot_0008_s0.ppm" "$work/first_page.ppm" ||
    fail "the first page is not that of a machine without an install"
  take_shots >/dev/null
  ;;
pickedself)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  install 4,6,0,11 1
  # The installed image, grown with trailing bytes (the image still
  # verifies) past the game program and a screenshot, so that under a
  # limit they pass it is the first file written over it.
  largest=$shot_bytes
  [ "$(size_of "$folder/QLBK")" -le "$largest" ] || largest=$(size_of "$folder/QLBK")
  truncate -s $((largest + 262144)) "$folder/Quillbrook.nes"
  cp "$folder/Quillbrook.nes" "$work/picked.nes"
  run_limited $(((largest + 131072) / 1024)) ignore SETUP_AUTOPICK="$folder/Quillbrook.nes" \
    SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 SETUP_SHOT="$shots_sys"
  [ "$rc" -eq 0 ] || fail "the setup ended with status $rc"
  expect_last_page 5 cross
  cmp "$folder/Quillbrook.nes" "$work/picked.nes" || fail "the picked image changed"
  left=$(cd "$folder" && ls -A | sort | paste -sd' ')
  [ "$left" = "QLBK Quillbrook.nes README.txt Uninstall install.log" ] ||
    fail "the folder holds: $left"
  # With room for it, the same reinstall installs those bytes.
  run - SETUP_AUTOPICK="$folder/Quillbrook.nes" SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 \
    SETUP_SHOT="$shots_sys"
  expect_last_page 4 tick
  checker installed "$work/picked.nes" 1 || fail "the install is not whole"
  remove_all
  ;;
unreadable)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  # As root, the setup runs without the capabilities that pass file
  # permissions.
  nocaps=()
  if [ "$(id -u)" -eq 0 ]; then
    nocaps=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner)
  fi
  install 4,6,0,11 1
  files=$(cd "$folder" && sha256sum -- * | sort)
  before=$(state)
  # The folder, then the log alone, made one the user cannot read: the
  # page says that the install's list cannot be read, and names it.
  for closed in "$folder" "$folder/install.log"; do
    chmod 000 "$closed"
    rc=0
    (cd "$work" && exec "${nocaps[@]}" env SETUP_SCRIPT=15,13 SETUP_FRAMES=30 \
       SETUP_SHOT="$shots_sys" timeout -k 10 120 "$setup") || rc=$?
    chmod u+rw "$closed"
    [ "$closed" = "$folder" ] && chmod 755 "$folder"
    [ "$rc" -eq 0 ] || fail "the setup ended with status $rc"
    last=$(last_shot)
    checker removedpage setup unreadable "$folder/install.log" "$work/shots/$last" ||
      fail "the page does not say that the log cannot be read"
    expect_last_page 7 warning
    [ "$(cd "$folder" && sha256sum -- * | sort)" = "$files" ] || fail "files of the install changed"
    [ "$(state)" = "$before" ] || fail "state $(state), was $before"
  done
  run - SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys"
  expect_last_page 7 tick
  checker removed || fail "something of the install is left"
  ;;
heldlog)
  [ "${#emulator[@]}" -gt 0 ] || fail "a Windows case"
  # Another program opens the log, sharing reading and writing but not its
  # deletion, until the file held goes (a minute at the most).
  hold_log() {
    rm -f "$work/held"
    (cd "$work" && exec "${emulator[@]}" "$check" hold "$folder_sys${sep}install.log" 60 \
       "$(system_path "$work/held")" >"$work/holder.txt" 2>&1) &
    holder_pid=$!
    await_holder "$work/held" || fail "the log was not held within a minute"
  }
  let_go() {
    kill -0 "$holder_pid" 2>/dev/null || fail "the log was let go before the removal ended"
    rm "$work/held"
    wait "$holder_pid" || fail "the holder failed: $(cat "$work/holder.txt")"
    holder_pid=
  }
  # The installed uninstaller, that is its copy in the temporary folder.
  install 4,6,0,11 1
  hold_log
  run "$folder_sys${sep}Uninstall$exe" SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT="$shots_sys"
  let_go
  expect_last_page 7 warning
  left=$(cd "$folder" && ls -A | sort | paste -sd' ')
  [ "$left" = "Uninstall.exe install.log" ] || fail "the folder holds: $left"
  [ "$(state)" = "entry $folder_sys;desktop no;programs no" ] || fail "state $(state)"
  log_lines | grep -qxF -- "$folder_sys\\Uninstall.exe" || fail "the log lists: $(log_lines)"
  # A run from the setup's first page finishes it.
  run - SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys"
  expect_last_page 7 tick
  checker removed || fail "something of the install is left"

  # The setup's page.
  install 4,6,0,11 1
  hold_log
  run - SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys"
  let_go
  expect_last_page 7 warning
  [ -e "$folder/Uninstall.exe" ] || fail "the uninstaller went while its log stays"
  [ "$(state)" = "entry $folder_sys;desktop no;programs no" ] || fail "state $(state)"
  log_lines | grep -qxF -- "$folder_sys\\Uninstall.exe" || fail "the log lists: $(log_lines)"
  remove_all
  ;;
killedpage)
  install 4,6,0,11 1
  before=$(copies)
  # Remove at iteration 9, then open for long; killed once its last page
  # has been drawn.
  start_uninstaller "$mark" SETUP_SCRIPT=13 SETUP_FRAMES=100000 SETUP_SHOT="$shots_sys"
  await_last_page "$mark"
  kill_marked
  wait "$uninstaller_pid" 2>/dev/null || true
  badge=$(checker badge "$(system_path "$work/shots/$page")" | tr -d '\r')
  [ "$badge" = tick ] || fail "$page shows the badge '$badge'; tick expected"
  take_shots >/dev/null
  [ ! -e "$folder" ] || fail "the killed removal left: $(ls -A "$folder" | paste -sd' ')"
  [ "$(state)" = "entry -;desktop no;programs no" ] || fail "state $(state)"
  # At most the killed copy in the temporary folder.
  new=$(new_copies "$before")
  [ "$(printf '%s\n' "$new" | sed '/^$/d' | wc -l)" -le 1 ] || fail "copies left: $new"
  for name in $new; do rm -f "$temp/$name"; done
  install 4,6,0,11 1
  remove_all
  ;;
lastpage)
  install 4,6,0,11 1
  # Remove at iteration 9, then about fifteen seconds open on its last page.
  marker="QLBK_SAFETY_MARKER=$$-$RANDOM"
  start_uninstaller "$marker" SETUP_SCRIPT=13 SETUP_FRAMES=70
  await_removal "$marker"
  # An install while the last page shows.
  mkdir -p "$work/installshots"
  run - SETUP_AUTOPICK="$(system_path "$work/game.nes")" SETUP_SCRIPT=4,6,0,11 \
    SETUP_FRAMES=100000 SETUP_SHOT="$(system_path "$work/installshots")"
  [ -n "$(marked_setups "$marker")" ] || fail "the uninstaller ended before the install did"
  shots=$(cd "$work/installshots" && ls -1 -- *.ppm | sort | tail -n 1)
  [[ $shots =~ _s4\.ppm$ ]] || fail "the install ended on $shots, not on All done"
  wait "$uninstaller_pid" || true
  await_marked_end "$marker"
  sleep 3
  checker installed "$work/game.nes" 1 || fail "the install is not whole once the uninstaller ended"
  [ "$(state)" = "entry $folder_sys;desktop yes;programs yes" ] || fail "state $(state)"
  take_shots >/dev/null
  remove_all
  ;;
gamequits)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  install 4,6,0,11 1
  start_game
  marker="QLBK_SAFETY_MARKER=$$-$RANDOM"
  start_uninstaller "$marker" SETUP_SCRIPT=13 SETUP_FRAMES=42
  await_removal "$marker"
  # The player quits the game while the last page shows: it writes its
  # settings as it ends.
  kill -TERM "$game_pid"
  wait "$game_pid" || fail "the game ended with status $?"
  game_pid=
  [ -n "$(marked_setups "$marker")" ] || fail "the uninstaller ended before the game"
  wait "$uninstaller_pid" || fail "the uninstaller ended with status $?"
  await_marked_end "$marker"
  sleep 2
  [ ! -e "$folder" ] || fail "the install's place holds: $(ls -A "$folder" | paste -sd' ')"
  checker removed || fail "something of the install is left"
  ;;
nocopy)
  [ "${#emulator[@]}" -gt 0 ] || fail "a Windows case"
  # The installed uninstaller with the temporary folder $1 (as the programs
  # name it), Remove at iteration 9.
  uninstall_with_temp() {
    local rc=0
    (cd "$work" && env SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT="$shots_sys" timeout -k 10 120 \
       bash "$run_to_end" "${emulator[@]}" "$check" tempenv "$1" "$folder_sys${sep}Uninstall$exe") ||
      rc=$?
    [ "$rc" -eq 0 ] || fail "the uninstaller ended with status $rc"
  }
  install 4,6,0,11 1
  files=$(cd "$folder" && sha256sum -- * | sort)
  before=$(state)
  printf 'not a folder\n' >"$work/tempfile"
  uninstall_with_temp "$(system_path "$work/tempfile")"
  expect_last_page 7 warning
  [ "$(cd "$folder" && sha256sum -- * | sort)" = "$files" ] || fail "files of the install changed"
  [ "$(state)" = "$before" ] || fail "state $(state), was $before"
  # The honest case beside it: a temporary folder that can be used.
  mkdir -p "$work/temp"
  uninstall_with_temp "$(system_path "$work/temp")"
  expect_last_page 7 tick
  checker removed || fail "something of the install is left"
  for _ in $(seq 1 100); do
    [ -n "$(ls -A "$work/temp")" ] || break
    sleep 0.1
  done
  [ -z "$(ls -A "$work/temp")" ] || fail "the temporary folder holds: $(ls -A "$work/temp" | paste -sd' ')"
  ;;
heldlock)
  [ -n "$killchild" ] || fail "no setup_kill_child given"
  install 4,6,0,11 1
  files=$(cd "$folder" && sha256sum -- * | sort)
  before=$(state)
  start_holder hold held
  run - SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 \
    SETUP_SHOT="$shots_sys"
  expect_last_page 5 cross
  run - SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys"
  expect_last_page 7 warning
  run "$folder_sys${sep}Uninstall$exe" SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT="$shots_sys"
  expect_last_page 7 warning
  sleep 3 # a deletion at the end would have run by now
  [ "$(cd "$folder" && sha256sum -- * | sort)" = "$files" ] || fail "files of the install changed"
  [ "$(state)" = "$before" ] || fail "state $(state), was $before"
  kill -0 "$holder_pid" 2>/dev/null || fail "the holder ended before the runs"
  touch "$work/release"
  wait "$holder_pid" || fail "the holder failed: $(cat "$work/holder.txt")"
  holder_pid=
  # A holder that is killed lets go at once.
  start_holder hold held
  kill_marked
  wait "$holder_pid" 2>/dev/null || true
  holder_pid=
  install 4,6,0,11 1
  remove_all
  ;;
lockfile)
  [ -n "$killchild" ] || fail "no setup_kill_child given"
  install 4,6,0,11 1
  files=$(cd "$folder" && sha256sum -- * | sort)
  before=$(state)
  # Every way in which no setup may change the install: each run changes
  # nothing and says so.
  refused() {
    local what=$1
    shift
    echo "-- $what"
    (cd "$work" && exec "$@" env SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 \
       SETUP_FRAMES=100000 SETUP_SHOT="$shots_sys" timeout -k 10 120 "${emulator[@]}" "$setup") ||
      fail "$what: the install ended with a status"
    expect_last_page 5 cross
    (cd "$work" && exec "$@" env SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys" \
       timeout -k 10 120 "${emulator[@]}" "$setup") || fail "$what: the removal ended with a status"
    expect_last_page 7 warning
    (cd "$work" && exec "$@" env SETUP_SCRIPT=13 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys" \
       timeout -k 10 120 bash "$run_to_end" "${emulator[@]}" "$folder_sys${sep}Uninstall$exe") ||
      fail "$what: the uninstaller ended with a status"
    expect_last_page 7 warning
    [ "$(cd "$folder" && sha256sum -- * | sort)" = "$files" ] || fail "$what: files of the install changed"
    [ "$(state)" = "$before" ] || fail "$what: state $(state), was $before"
  }
  if [ "${#emulator[@]}" -eq 0 ]; then
    store=$work/user/qlbk-registry
    lock=$store/setup.lock
    # As root, the runs go without the capabilities that pass file
    # permissions.
    nocaps=()
    if [ "$(id -u)" -eq 0 ]; then
      nocaps=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner)
    fi
    rm -f "$lock"
    printf 'theirs\n' >"$work/elsewhere"
    ln -s "$work/elsewhere" "$lock"
    refused "a link to a file"
    [ "$(cat "$work/elsewhere")" = theirs ] || fail "the link's target was written"
    rm -f "$lock"
    mkfifo "$lock"
    refused "a FIFO"
    rm -f "$lock"
    : >"$lock"
    chmod 000 "$lock"
    refused "a lock file the user cannot open" "${nocaps[@]}"
    rm -f "$lock"
    chmod 555 "$store"
    refused "a store folder the user cannot write" "${nocaps[@]}"
    chmod 755 "$store"
    [ ! -e "$lock" ] || fail "a lock file was made in a folder the user cannot write"
    # A lock file as an earlier run leaves it.
    : >"$lock"
    chmod 600 "$lock"
  else
    start_holder squat squatted
    refused "another object under the mutex's name"
    touch "$work/release"
    wait "$holder_pid" || fail "the squatter failed: $(cat "$work/holder.txt")"
    holder_pid=
  fi
  remove_all
  ;;
diskfull)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "no disk of the case's own can be made here (root and mount namespaces needed)"
    exit 77
  fi
  # The game program in KiB, for the size of a disk that fills after it.
  kib() { echo $(( ($(size_of "$1") + 1023) / 1024 )); }
  game_kib=$(kib "$(dirname "$setup")/../shell/QLBK")
  nocaps=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner)
  # Installs onto a disk of $1 KiB in a mount namespace of its own ($2:
  # "full" as it is, "ro" read-only, "closed" the folder mode 555 and the
  # setup without the capabilities that pass it); the failed page must say
  # $3. What the disk holds afterwards goes to left.txt, seen from inside.
  on_disk() {
    local size=$1 how=$2 says=$3 rc=0 prefix=()
    [ "$how" != closed ] || prefix=("${nocaps[@]}")
    rm -rf "$folder" "$work/left.txt"
    mkdir -p "$folder"
    unshare -m bash -c '
      set -e
      size=$1 folder=$2 how=$3 work=$4
      shift 4
      mount --make-rprivate /
      mount -t tmpfs -o "size=${size}k" tmpfs "$folder"
      case $how in
      ro) mount -o "remount,ro,size=${size}k" "$folder" ;;
      closed) chmod 555 "$folder" ;;
      esac
      rc=0
      (cd "$work" && exec "$@") || rc=$?
      ls -A "$folder" >"$work/left.txt"
      exit "$rc"' on_disk "$size" "$folder" "$how" "$work" "${prefix[@]}" \
      env SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 \
      SETUP_SHOT="$work/shots" timeout -k 10 120 "$setup" || rc=$?
    [ "$rc" -eq 0 ] || fail "$how disk of $size KiB: the setup ended with status $rc"
    last=$(last_shot)
    checker failedpage "$says" "$work/shots/$last" || fail "the failed page does not say: $says"
    expect_last_page 5 cross
    [ -f "$work/left.txt" ] || fail "the disk was not looked at"
    [ ! -s "$work/left.txt" ] || fail "the failed install left: $(paste -sd' ' "$work/left.txt")"
    [ "$(state)" = "entry -;desktop no;programs no" ] || fail "state $(state)"
  }
  on_disk 64 full "Can't write QLBK: the disk is full."
  on_disk $((game_kib + 16)) full "Can't write the ROM file: the disk is full."
  on_disk 64 ro "Can't write install.log: the disk is read-only."
  on_disk 64 closed "Can't write install.log: access is denied."
  # The same install with the folder on the machine's own disk.
  rm -rf "$folder"
  install 4,6,0,11 1
  remove_all
  ;;
noentry)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  install 4,6,0,11 1
  # The done page of a whole install, for comparing.
  run - SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys"
  cp "$work/shots/shot_0028_s4.ppm" "$work/whole.ppm"
  take_shots >/dev/null
  remove_all
  # A file in the way of the entry's folder in the store (the store itself,
  # which holds the setup lock, is fine).
  rm -rf "$work/user/qlbk-registry/Software"
  mkdir -p "$work/user/qlbk-registry"
  printf 'in the way\n' >"$work/user/qlbk-registry/Software"
  run - SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6 SETUP_FRAMES=30 SETUP_SHOT="$shots_sys"
  done_shot="$work/shots/shot_0028_s4.ppm"
  [ -s "$done_shot" ] || fail "no done page: $(take_shots)"
  checker shot "$done_shot" || fail "not a whole screenshot"
  row=$((1024 * 3))
  # Everything above the line at y 396 as a whole install's page, the line
  # itself not.
  cmp -s -n $((16 + 396 * row)) "$done_shot" "$work/whole.ppm" || fail "the done page differs above y 396"
  cmp -s -i $((16 + 396 * row)) -n $((22 * row)) "$done_shot" "$work/whole.ppm" &&
    fail "the done page does not say that the entry could not be written"
  take_shots >/dev/null
  [ "$(state)" = "entry -;desktop yes;programs yes" ] || fail "state $(state)"
  remove_all
  rm -f "$work/user/qlbk-registry/Software"
  ;;
together)
  [ "${#emulator[@]}" -eq 0 ] || fail "a POSIX case"
  # Starts the setup with the environment assignments given into the
  # shots folder $1, in the background; its pid goes to $started.
  start_setup() {
    local shots=$1
    shift
    rm -rf "$shots"
    mkdir -p "$shots"
    (cd "$work" && exec env "$@" SETUP_FRAMES=100000 SETUP_SHOT="$shots" timeout -k 10 120 "$setup" \
       >"$shots.txt" 2>&1) &
    started=$!
  }
  # Starts two setups at once, the environment assignments of the first
  # before "--", of the second after it, and waits for both; the last page
  # each drew goes to page_a and page_b.
  run_together() {
    local first=() second=() side=first arg
    for arg in "$@"; do
      if [ "$arg" = -- ]; then
        side=second
      elif [ "$side" = first ]; then
        first+=("$arg")
      else
        second+=("$arg")
      fi
    done
    start_setup "$work/a" "${first[@]}"
    local a=$started
    start_setup "$work/b" "${second[@]}"
    local b=$started
    wait "$a" || fail "the first setup ended with an error"
    wait "$b" || fail "the second setup ended with an error"
    page_a=$(last_page "$work/a")
    page_b=$(last_page "$work/b")
  }
  # The last page a run in the shots folder $1 drew: "<page> <badge>".
  last_page() {
    local last
    last=$(cd "$1" && ls -1 -- *.ppm 2>/dev/null | sort | tail -n 1)
    [ -n "$last" ] || fail "no screenshot in $1"
    local page=${last##*_s}
    printf '%s %s' "${page%.ppm}" "$(checker badge "$1/$last" | tr -d '\r')"
  }
  for round in $(seq 1 12); do
    # An install beside the removal of the same install.
    [ -e "$folder/Uninstall" ] || install 4,6,0,11 1
    run_together SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 -- SETUP_SCRIPT=15,13,11
    installed=$page_a
    removed=$page_b
    echo "round $round: install $installed, removal $removed"
    if checker installed "$work/game.nes" 1 >/dev/null 2>&1; then
      # Whole: the install said done, after the removal or instead of it.
      [ "$installed" = "4 tick" ] || fail "a whole install, but its page: $installed"
    else
      # None: the removal took it, and said so; the install said done
      # before it, or that another setup ran.
      checker removed || fail "round $round left a broken install: $(ls -A "$folder" 2>/dev/null)"
      [ "$removed" = "7 tick" ] || fail "nothing left, but the removal's page: $removed"
    fi
    case $removed in "7 tick" | "7 warning") ;; *) fail "the removal's page: $removed" ;; esac
    case $installed in "4 tick" | "5 cross") ;; *) fail "the install's page: $installed" ;; esac

    # Two first installs into one folder.
    checker clean >/dev/null
    rm -rf "$folder"
    run_together SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11 -- \
      SETUP_AUTOPICK="$work/game.nes" SETUP_SCRIPT=4,6,0,11
    first=$page_a
    second=$page_b
    echo "round $round: installs $first, $second"
    [ "$first" = "4 tick" ] || [ "$second" = "4 tick" ] || fail "neither install was done"
    checker installed "$work/game.nes" 1 || fail "round $round: the install is not whole"
  done
  remove_all
  ;;
*)
  fail "unknown case $case"
  ;;
esac
echo "passed: $case"
