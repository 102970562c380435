#!/usr/bin/env bash
# Measures the setup's cartridge check on a player's whole collection: builds
# tools/verify_bench in build/linux and runs it. It makes a folder of 3,000
# images (about 600 MB) and a collection archive of about 300 MB in a scratch
# folder of its own, each with the supported shape's image checked last,
# times several checks of each (the files in the page cache) and prints the
# runs, their median and the verdict. Not a test: the figures go in the
# README's speed section.
#
#   scripts/bench-verify.sh [BUILD_DIR] [verify_bench options]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/linux}
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target verify_bench
"$build/tools/verify_bench" "$@"
