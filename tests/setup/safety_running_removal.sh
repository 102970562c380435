# End-to-end cases of safety_running.sh, which sources this file: the removal
# by the installed uninstaller: its copy, its last page, what holds its files,
# a game running from the install. Each case is a function
# running_case_<name>, which the driver calls with its helpers and variables
# at hand:
#   selfremoval the installed uninstaller, kept open after Remove: when its
#               removal has happened the whole install folder is gone while
#               the uninstaller (under wine its copy in the temporary folder)
#               still runs, and no other process carries a marker of its
#               environment (Linux: a helper would be a fork of it; wine: a
#               cmd.exe); once it has ended no process of it is left (wine:
#               the command that deletes the copy ends within seconds, and
#               the copy is gone)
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
#   heldlog     (Windows) install.log held open by another program, without
#               sharing its deletion, while the installed uninstaller (its
#               copy) removes: its page says not all was removed, and the
#               uninstaller (put back), the log naming it and the entry
#               stay; once the log is free a run from the setup's first page
#               finishes it. The same on the setup's page, and once the log
#               is free the installed uninstaller removes everything
#   running     (Windows: a running program's file cannot be deleted) the
#               installed uninstaller's Remove while the game runs keeps
#               QLBK.exe, the uninstaller, the log as it was and the entry,
#               and nothing deletes the uninstaller later; once the game has
#               ended a second run removes everything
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
#   unreadable  (POSIX) the install folder made one the user cannot enter,
#               then its log one the user cannot read (mode 000; as root the
#               setup runs without the capabilities that pass file
#               permissions): Remove on the setup's page says that the
#               install's list cannot be read, naming it (pixel for pixel),
#               and leaves every file, the entry and the shortcuts; with the
#               mode back a second Remove takes it all

running_case_selfremoval() {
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
  
}

running_case_killedpage() {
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
  
}

running_case_lastpage() {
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
  
}

running_case_heldlog() {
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
  
}

running_case_running() {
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
  
}

running_case_gamequits() {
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
  
}

running_case_nocopy() {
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
  
}

running_case_unreadable() {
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
  
}
