#!/usr/bin/env bash
# Measures the setup's cartridge check on a player's whole collection: builds
# tools/verify_bench in a build tree (default build/linux) and runs it, under
# wine64 when the tree is the Windows one (with its test prefix,
# build/windows/wineprefix, when scripts/test.sh has made it). In a scratch
# folder of its own it makes a folder of 3,000 images (about 600 MB) and a
# collection archive of about 300 MB, each with the supported shape's image
# checked last, and a folder, a stored and a deflated archive of 450 images
# of the game's own shape, none of them verified, beside plain reads of the
# same bytes with zlib's crc32. It times several checks of each (the files
# in the page cache) and prints the runs, their median and the verdict. Not
# a test: the figures go in the README's speed section.
#
#   scripts/bench-verify.sh [BUILD_DIR] [verify_bench options]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build/linux}")
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target verify_bench
if [ -f "$build/tools/verify_bench.exe" ]; then
  wine_bin=$(command -v /usr/lib/wine/wine64 wine64 wine 2>/dev/null | head -n 1 || true)
  if [ -z "$wine_bin" ]; then
    echo "bench-verify: wine64 is needed for $build" >&2
    exit 1
  fi
  if [ -z "${WINEPREFIX:-}" ] && [ -d "$build/wineprefix" ]; then
    export WINEPREFIX=$build/wineprefix
  fi
  WINEDEBUG=-all "$wine_bin" "$build/tools/verify_bench.exe" "$@"
else
  "$build/tools/verify_bench" "$@"
fi
