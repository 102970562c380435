# End-to-end cases of safety_running.sh, which sources this file: installs
# under limits and in the way: a reinstall beside the running game, file size
# limits, small disks, an entry that cannot be written. Each case is a
# function running_case_<name>, which the driver calls with its helpers and
# variables at hand:
#   reinstall   install; the installed game program runs; a reinstall into
#               the same folder (Windows: the running program cannot be
#               replaced) ends on the failed page, (POSIX: the new file takes
#               its name while the running one goes on) or on the done page,
#               and its log lists every earlier file; once the game has ended
#               the installed uninstaller removes everything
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

running_case_reinstall() {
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
  
}

running_case_writelimit() {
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
  
}

running_case_pickedself() {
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
  
}

running_case_diskfull() {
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
  
}

running_case_noentry() {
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
  
}
