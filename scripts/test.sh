#!/usr/bin/env bash
# The test command: sets up a Debian 12 machine, builds every tree and runs
# every test.
#
#   scripts/test.sh
#
# 1. Installs the missing Debian packages (scripts/deps.sh).
# 2. Builds (or reuses) the static SDL2 for Windows (build/sdl2-mingw).
# 3. Configures and builds build/linux, build/windows (mingw-w64, static)
#    and build/asan (every program and test with ASan + UBSan).
# 4. Runs CTest in build/linux and build/asan, and in build/windows with the
#    test binaries under wine64 in a fresh prefix (build/windows/wineprefix).
# 5. Runs every fuzz target for about ten seconds (scripts/fuzz.sh 10, built
#    by clang in build/fuzz).
# Prints CTest's summaries and exits non-zero when anything failed.
#
# Test cartridges: QLBK_TESTROMS (default ../shared/testroms); tests that need
# them skip when the folder is absent.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
run_start=$(date +%s)

phase_start=0
timings=()
phase() {
  phase_start=$(date +%s)
  printf '\n==== %s\n' "$1"
}
phase_done() {
  timings+=("$(printf '%-28s %4d s' "$1" $(( $(date +%s) - phase_start )))")
}

# shellcheck source-path=SCRIPTDIR source=deps.sh
. "$root/scripts/deps.sh"

phase "Packages"
qlbk_deps test
phase_done "packages"

phase "SDL2 for Windows"
bash "$root/scripts/build-sdl2-mingw.sh" "$root/build/sdl2-mingw"
phase_done "SDL2 for Windows"

testroms_args=()
if [ -n "${QLBK_TESTROMS:-}" ]; then
  testroms_args=(-DQLBK_TESTROMS="$QLBK_TESTROMS")
fi

failed_trees=()
summary=()
warnings=()

# Configures and builds one tree; a failed build is recorded and the run goes
# on with the other trees.
build_tree() {
  local name=$1 log rc=0 count
  shift
  log="$root/build/$name-build-output.txt"
  phase "Build $name"
  mkdir -p "$root/build"
  {
    cmake -S "$root" -B "$root/build/$name" -G Ninja "${testroms_args[@]}" "$@" &&
      cmake --build "$root/build/$name" -j "$jobs" -- -k 0
  } 2>&1 | tee "$log" || rc=$?
  count=$(grep -c 'warning:' "$log" || true)
  if [ "$count" -gt 0 ]; then
    warnings+=("$(printf '%-8s %d compiler warning lines (see %s)' "$name" "$count" "${log#"$root"/}")")
  fi
  if [ "$rc" -ne 0 ]; then
    failed_trees+=("build-$name")
    summary+=("$(printf '%-8s build FAILED' "$name")")
  fi
  phase_done "build $name"
  return "$rc"
}

built_linux=0 built_windows=0 built_asan=0
build_tree linux && built_linux=1
build_tree windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQLBK_SDL2_PREFIX="$root/build/sdl2-mingw" && built_windows=1
build_tree asan -DQLBK_SANITIZE=ON -DQLBK_CORE_ONLY=OFF \
  -DCMAKE_BUILD_TYPE=Debug && built_asan=1

# Runs CTest in one tree; remembers its closing counts for the recap.
total_pass=0
total_fail=0
total_skip=0
run_ctest() {
  local name=$1 log rc=0
  log="$root/build/$name-ctest-output.txt"
  phase "Tests $name"
  ctest --test-dir "$root/build/$name" -j "$jobs" --output-on-failure \
    --timeout 600 2>&1 | tee "$log" || rc=$?
  local line total=0 failed=0 skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  else
    rc=1
    line="no CTest summary"
  fi
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .*\(Skipped\)$' "$log" || true)
  if [ "$total" -eq 0 ]; then
    rc=1
    line="$line (no tests ran)"
  fi
  total_pass=$(( total_pass + total - failed - skipped ))
  total_fail=$(( total_fail + failed ))
  total_skip=$(( total_skip + skipped ))
  summary+=("$(printf '%-8s %s' "$name" "$line")")
  [ "$rc" -eq 0 ] || failed_trees+=("$name")
  phase_done "tests $name"
}

[ "$built_linux" -eq 0 ] || run_ctest linux

[ "$built_asan" -eq 0 ] || \
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  run_ctest asan

# The Windows tests: a throwaway wine prefix, made fresh for this run, and
# no display. A new prefix links its Desktop, Documents and the like to
# $HOME: made with a home folder of its own, the shortcuts the tests save
# stay in this tree instead of landing in the real home, where every
# checkout's prefix would meet them.
if [ "$built_windows" -eq 1 ]; then
  wineprefix="$root/build/windows/wineprefix"
  winehome="$wineprefix-home"
  wineserver_bin=$(command -v /usr/lib/wine/wineserver64 wineserver 2>/dev/null | head -n 1 || true)
  wine_bin=$(command -v /usr/lib/wine/wine64 wine64 wine 2>/dev/null | head -n 1 || true)
  export WINEPREFIX="$wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  stop_wineserver() {
    if [ -n "$wineserver_bin" ] && [ -d "$wineprefix" ]; then
      "$wineserver_bin" -k >/dev/null 2>&1 || true
    fi
  }
  phase "Wine prefix"
  stop_wineserver
  rm -rf "$wineprefix" "$winehome"
  if [ -z "$wine_bin" ]; then
    echo "wine64 is not installed" >&2
    failed_trees+=("wine")
  else
    mkdir -p "$winehome"
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$winehome" "$wine_bin" wineboot -i >/dev/null 2>&1 || true
    phase_done "wine prefix"
    trap stop_wineserver EXIT
    run_ctest windows
  fi
fi

# The fuzz targets, about ten seconds each (scripts/fuzz.sh builds them in
# build/fuzz with clang; the README has the longer run).
phase "Fuzz"
fuzz_log="$root/build/fuzz-output.txt"
mkdir -p "$root/build"
fuzz_rc=0
bash "$root/scripts/fuzz.sh" 10 2>&1 | tee "$fuzz_log" || fuzz_rc=$?
fuzz_warnings=$(grep -c 'warning:' "$fuzz_log" || true)
if [ "$fuzz_warnings" -gt 0 ]; then
  warnings+=("$(printf '%-8s %d compiler warning lines (see %s)' fuzz "$fuzz_warnings" "${fuzz_log#"$root"/}")")
fi
fuzz_lines=$(grep -E '^fuzz: fuzz_' "$fuzz_log" || true)
if [ -z "$fuzz_lines" ]; then
  fuzz_rc=1
  summary+=("$(printf '%-8s no target ran' fuzz)")
fi
while IFS= read -r line; do
  [ -n "$line" ] && summary+=("$(printf '%-8s %s' fuzz "${line#fuzz: }")")
done <<<"$fuzz_lines"
[ "$fuzz_rc" -eq 0 ] || failed_trees+=("fuzz")
phase_done "fuzz"

phase "Recap"
for t in "${timings[@]}"; do echo "  $t"; done
echo "  total                        $(( $(date +%s) - run_start )) s"
for s in "${summary[@]}"; do echo "  $s"; done
for w in "${warnings[@]}"; do echo "  $w"; done
echo "all: $total_pass passed, $total_fail failed, $total_skip skipped"
if [ "${#failed_trees[@]}" -gt 0 ]; then
  echo "FAILED: ${failed_trees[*]}"
  exit 1
fi
