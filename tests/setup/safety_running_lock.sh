# End-to-end cases of safety_running.sh, which sources this file: one setup at
# a time: the setup lock held, unusable, and two setups started at once. Each
# case is a function running_case_<name>, which the driver calls with its
# helpers and variables at hand:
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
#   together    (POSIX) two setups started at once, again and again: an
#               install beside a removal of the same install, and two first
#               installs into one folder. Each round ends on a whole install
#               or on none, and each page says what its setup did

running_case_heldlock() {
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
  
}

running_case_lockfile() {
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
  
}

running_case_together() {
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
}
