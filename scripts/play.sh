#!/usr/bin/env bash
# Builds the game program for this machine and starts it.
#
#   scripts/play.sh [FOLDER]
#
# FOLDER holds the player's own cartridge image (found as the game program
# finds it next to itself: Quillbrook.nes and the other usual names first,
# then any *.nes). Without FOLDER the game program runs our own test
# cartridge. Missing Debian packages are installed first (scripts/deps.sh),
# then the Linux tree build/linux is configured and the program built.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/linux

folder=
if [ $# -ge 1 ]; then
  if [ ! -d "$1" ]; then
    echo "play: $1 is not a folder" >&2
    exit 2
  fi
  folder=$(cd "$1" && pwd)
fi

if [ -f "$root/scripts/deps.sh" ]; then
  # shellcheck source=deps.sh
  . "$root/scripts/deps.sh"
  qlbk_deps play
  # The tree also configures its tests (GoogleTest's sources) and assembles
  # the test cartridge (cc65).
  qlbk_apt_install libgtest-dev cc65
fi

cmake -S "$root" -B "$build" -G Ninja >/dev/null
if [ -n "$folder" ]; then
  cmake --build "$build" --target QLBK
else
  cmake --build "$build" --target QLBK testcart
  cart=$(ls "$build"/testcart/*.nes 2>/dev/null | head -n 1 || true)
  if [ -z "$cart" ]; then
    echo "play: the test cartridge was not built" >&2
    exit 1
  fi
  folder=$(dirname "$cart")
fi

echo "play: starting $build/shell/QLBK with QLBK_DIR=$folder"
QLBK_DIR=$folder exec "$build/shell/QLBK"
