#!/usr/bin/env bash
# Runs a Windows test program under wine64 for CTest and gtest discovery.
#   wine-run.sh DEFAULT_PREFIX PROGRAM.exe [ARGS...]
# WINEPREFIX, when set, wins over DEFAULT_PREFIX. No display is used, wine's
# own diagnostics are off, and the carriage returns that the Windows C
# runtime adds to every line of standard output are removed, so that the
# output reads as on Linux (gtest's test list in particular).
set -uo pipefail

default_prefix=$1
shift

export WINEPREFIX=${WINEPREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts when a prefix is first made, and no
# menu entries or desktop files in the real home folder for the shortcuts
# that the setup tests save.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
unset DISPLAY WAYLAND_DISPLAY

wine=
for w in /usr/lib/wine/wine64 wine64 wine; do
  if command -v "$w" >/dev/null 2>&1; then
    wine=$w
    break
  fi
done
if [ -z "$wine" ]; then
  echo "wine-run: wine64 is not installed" >&2
  exit 127
fi

# A new prefix links its Desktop, Documents and the like to $HOME. Where
# that is the account's real home, the prefix made here gets a home folder
# of its own beside it, so that the shortcuts the setup tests save never
# land in the real home, which every checkout's prefix would share
# (scripts/test.sh makes its prefix the same way; a caller that sets HOME
# itself keeps it). One start makes the prefix while the others wait.
real_home=$(getent passwd "$(id -u)" | cut -d: -f6)
if [ ! -d "$WINEPREFIX/drive_c" ] && [ "${HOME:-}" = "$real_home" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -d "$WINEPREFIX/drive_c" ]; then
      mkdir -p "$WINEPREFIX-home"
      HOME="$WINEPREFIX-home" "$wine" wineboot -i >/dev/null 2>&1
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# Now and then (about once in a few thousand starts, more often under load)
# wine ends a program before it has run a single instruction: status 1 and
# not one byte on either stream. Every program run here writes something
# before it can fail, so such a start is tried again, up to three times.
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
rc=0
for attempt in 1 2 3; do
  rc=0
  "$wine" "$@" >"$tmp/out" 2>"$tmp/err" || rc=$?
  if [ "$rc" -eq 0 ] || [ -s "$tmp/out" ] || [ -s "$tmp/err" ]; then
    break
  fi
  echo "wine-run: $1 ended at once with status $rc and no output (start $attempt of 3)" >&2
done
tr -d '\r' <"$tmp/out"
tr -d '\r' <"$tmp/err" >&2
exit "$rc"
