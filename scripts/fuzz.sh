#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) into build/fuzz and runs each of them for a
# while on a scratch copy of its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS (default 60) is each target's run time; the targets run side by
# side, every one of them unless some are named. Prints one line per target
# (name, runs, coverage, corpus, result) and exits non-zero when any target
# found a crash (a sanitizer report or a broken check), a leak, an input
# that ran longer than the target's time limit, or a memory blow-up. A failing
# input is kept in build/fuzz/findings/ and the line after it says how to run
# it again.
#
# The committed corpora (fuzz/corpus/<target>) are only read: each run
# starts from a fresh copy in build/fuzz/run/<target>/, where the inputs it
# adds and its log stay until the next run.
#
# Limits per input: the time and the allocation limit of the target's line in
# fuzz/CMakeLists.txt (-timeout, -malloc_limit_mb), and 2,048 MB of resident
# memory for the whole process (-rss_limit_mb).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
shift || true
wanted=("$@")

# shellcheck source-path=SCRIPTDIR source=deps.sh
. "$root/scripts/deps.sh"
# clang with libFuzzer and the sanitizer runtimes, llvm-symbolizer for the
# reports, and what the targets link (SDL2's headers and library, cc65 for
# our test cartridge as a seed).
qlbk_apt_install clang libclang-rt-14-dev llvm "${QLBK_DEPS_PLAY[@]}"

build="$root/build/fuzz"
testroms_args=()
if [ -n "${QLBK_TESTROMS:-}" ]; then
  testroms_args=(-DQLBK_TESTROMS="$QLBK_TESTROMS")
fi
echo "fuzz: building the targets in build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DQLBK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${testroms_args[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

findings="$build/findings"
mkdir -p "$findings" "$build/run"

names=()
declare -A max_len timeout malloc_mb corpus dict seeds
while IFS='|' read -r name len time malloc folder dictionary further; do
  [ -n "$name" ] || continue
  if [ "${#wanted[@]}" -gt 0 ]; then
    keep=0
    for w in "${wanted[@]}"; do [ "$w" = "$name" ] && keep=1; done
    [ "$keep" -eq 1 ] || continue
  fi
  names+=("$name")
  max_len[$name]=$len
  timeout[$name]=$time
  malloc_mb[$name]=$malloc
  corpus[$name]=$folder
  dict[$name]=$dictionary
  seeds[$name]=$further
done <"$build/targets.txt"

if [ "${#names[@]}" -eq 0 ]; then
  echo "fuzz: no such target: ${wanted[*]}" >&2
  exit 2
fi

# One target's run, in the background: its log and exit status land in its
# run folder.
run_target() {
  local name=$1 dir="$build/run/$1" args=() folder
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp -R "${corpus[$name]}/." "$dir/corpus/"
  args=("$dir/corpus")
  if [ "${seeds[$name]}" != "-" ]; then
    IFS=':' read -r -a further <<<"${seeds[$name]}"
    for folder in "${further[@]}"; do
      [ -d "$folder" ] && args+=("$folder")
    done
  fi
  if [ "${dict[$name]}" != "-" ]; then
    args+=("-dict=${dict[$name]}")
  fi
  local rc=0
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/$name" "${args[@]}" \
      -max_total_time="$seconds" -max_len="${max_len[$name]}" \
      -timeout="${timeout[$name]}" -rss_limit_mb=2048 -malloc_limit_mb="${malloc_mb[$name]}" \
      -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
      >"$dir/log.txt" 2>&1 || rc=$?
  echo "$rc" >"$dir/status"
}

echo "fuzz: ${#names[@]} targets, $seconds s each, side by side"
pids=()
for name in "${names[@]}"; do
  run_target "$name" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

failed=0
for name in "${names[@]}"; do
  dir="$build/run/$name"
  log="$dir/log.txt"
  rc=$(cat "$dir/status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  progress=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -E -n 's/.* cov: ([0-9]+).*/\1/p' <<<"$progress")
  ft=$(sed -E -n 's/.* ft: ([0-9]+).*/\1/p' <<<"$progress")
  corp=$(sed -E -n 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$progress")
  artifact=$(find "$dir/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) 2>/dev/null | head -n 1)
  result=ok
  if [ -n "$artifact" ]; then
    result=$(basename "$artifact" | cut -d- -f1)
  elif [ "$rc" -ne 0 ]; then
    result="failed (status $rc)"
  elif [ -z "$runs" ]; then
    result="failed (no statistics)"
  fi
  printf 'fuzz: %-20s runs %9s  cov %5s  ft %6s  corpus %5s  %s\n' \
    "$name" "${runs:-0}" "${cov:--}" "${ft:--}" "${corp:--}" "$result"
  if [ "$result" != ok ]; then
    failed=1
    if [ -n "$artifact" ]; then
      kept="$findings/$name-$(basename "$artifact")"
      cp "$artifact" "$kept"
      echo "      input kept in ${kept#"$root"/}; run it again with:"
      echo "      build/fuzz/$name ${kept#"$root"/}"
    fi
    echo "      log: ${log#"$root"/}"
    grep -E '^(fuzz target:|==[0-9]+==ERROR|SUMMARY:|.*runtime error:)' "$log" | head -n 5 | sed 's/^/      /' || true
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: FAILED"
  exit 1
fi
echo "fuzz: all ${#names[@]} targets ok"
