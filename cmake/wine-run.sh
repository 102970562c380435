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
# No Mono or Gecko install prompts when a prefix is first made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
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

"$wine" "$@" | tr -d '\r'
exit "${PIPESTATUS[0]}"
