#!/usr/bin/env bash
# Runs a command and, once it has ended, waits for what it may have left
# running of the setup: the uninstaller's copy in the temporary folder
# (where the installed uninstaller's own file cannot go while it runs, it
# hands its removal to that copy and ends at once) and the command that
# deletes that copy once it has ended. Both carry a mark of this run in
# their environment; a copy's name starts with "Quillbrook-unin" (/proc cuts
# it to 15 letters). Waits a minute at the most.
#
#   run_to_end.sh COMMAND [ARGS...]
#
# Exit status: the command's.
set -uo pipefail

mark="QLBK_RUN_MARK=$$-$RANDOM-$RANDOM"
rc=0
env "$mark" "$@" || rc=$?

# Whether a process of the setup carries the mark.
marked_left() {
  local comm p
  for comm in /proc/[0-9]*/comm; do
    p=${comm%/comm}
    case $(cat "$comm" 2>/dev/null) in
    Quillbrook-unin* | cmd.exe) ;;
    *) continue ;;
    esac
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "$mark" && return 0
  done
  return 1
}

for _ in $(seq 1 600); do
  marked_left || exit "$rc"
  sleep 0.1
done
echo "run_to_end: the uninstaller's copy still runs a minute after $1 ended" >&2
exit "$rc"
