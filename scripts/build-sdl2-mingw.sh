#!/usr/bin/env bash
# Builds SDL2 for 64-bit Windows, static only, from Debian's libsdl2 source
# package (the version of the machine's libsdl2-dev, fetched with apt-get
# source from the same archive), with the mingw-w64 toolchain of
# cmake/mingw-w64-x86_64.cmake.
#
#   scripts/build-sdl2-mingw.sh [PREFIX]        (default: build/sdl2-mingw)
#
# PREFIX gets include/, lib/ (libSDL2.a, libSDL2main.a, pkgconfig, cmake) and
# the stamp file qlbk-sdl2.stamp. A prefix whose stamp matches the version,
# the compiler and the options below is reused as it is. A finished build is
# also kept under ${XDG_CACHE_HOME:-$HOME/.cache}/qlbk/ and copied from there
# into an empty prefix (a fresh clone on the same machine); without that
# cache the build simply runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${1:-$root/build/sdl2-mingw}
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
toolchain=$root/cmake/mingw-w64-x86_64.cmake
stamp_name=qlbk-sdl2.stamp

# shellcheck source-path=SCRIPTDIR source=deps.sh
. "$root/scripts/deps.sh"
qlbk_apt_install libsdl2-dev dpkg-dev cmake ninja-build \
  gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64

# The source version is that of the machine's libsdl2-dev (same archive).
version=$(dpkg-query -W -f='${source:Version}' libsdl2-dev)

# Everything not needed by a game or an installer stays on; only SDL's own
# tests and the shared library are left out.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DSDL_SHARED=OFF
  -DSDL_STATIC=ON
  -DSDL_TEST=OFF
  -DSDL_TESTS=OFF
  -DSDL_INSTALL_TESTS=OFF
)
recipe=1   # raise when the steps below change in a way the options do not show
cc=$(command -v x86_64-w64-mingw32-gcc-posix || command -v x86_64-w64-mingw32-gcc)
key="libsdl2 $version | $("$cc" --version | head -n 1) | ${options[*]} | recipe $recipe"
key_hash=$(printf '%s' "$key" | sha1sum | cut -c1-12)

stamp_ok() {
  [ -f "$1/$stamp_name" ] && [ "$(cat "$1/$stamp_name")" = "$key" ] &&
    [ -f "$1/lib/libSDL2.a" ] && [ -f "$1/lib/libSDL2main.a" ]
}

if stamp_ok "$prefix"; then
  echo "SDL2 for Windows: up to date in $prefix (libsdl2 $version)"
  exit 0
fi

cache_dir=
if [ -n "${XDG_CACHE_HOME:-}" ]; then
  cache_dir=$XDG_CACHE_HOME/qlbk/sdl2-mingw-$key_hash
elif [ -n "${HOME:-}" ]; then
  cache_dir=$HOME/.cache/qlbk/sdl2-mingw-$key_hash
fi

if [ -n "$cache_dir" ] && stamp_ok "$cache_dir"; then
  echo "SDL2 for Windows: copying the cached build from $cache_dir"
  rm -rf "$prefix.new"
  cp -a "$cache_dir" "$prefix.new"
  rm -rf "$prefix"
  mv "$prefix.new" "$prefix"
  exit 0
fi

echo "SDL2 for Windows: building libsdl2 $version into $prefix"
start=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/qlbk-sdl2.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"   # lets apt's download user write there

qlbk_ensure_deb_src
fetch() {
  (cd "$work" && apt-get -q -y source "libsdl2=$version" >"$work/apt-source.log" 2>&1)
}
if ! fetch; then
  # The source lists may be missing or stale: refresh them once and retry.
  qlbk_apt_refresh
  if ! fetch; then
    cat "$work/apt-source.log" >&2
    echo "SDL2 for Windows: apt-get source libsdl2=$version failed" >&2
    exit 1
  fi
fi
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
if [ -z "$src" ] || [ ! -f "$src/CMakeLists.txt" ]; then
  echo "SDL2 for Windows: no unpacked source in $work" >&2
  exit 1
fi

rm -rf "$prefix.new"
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix.new" \
  "${options[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -n 100 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }

# The prefix moves after the install (and into and out of the cache): the
# pkg-config file finds it from its own place (sdl2-config and the CMake
# package files already do).
# shellcheck disable=SC2016
sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$prefix.new/lib/pkgconfig/sdl2.pc"
printf '%s' "$key" >"$prefix.new/$stamp_name"
rm -rf "$prefix"
mv "$prefix.new" "$prefix"

if [ -n "$cache_dir" ]; then
  # The cache is a convenience: failing to fill it is no error.
  if mkdir -p "$(dirname "$cache_dir")" 2>/dev/null &&
     rm -rf "$cache_dir.new" && cp -a "$prefix" "$cache_dir.new" 2>/dev/null; then
    rm -rf "$cache_dir"
    mv "$cache_dir.new" "$cache_dir" || true
  else
    rm -rf "$cache_dir.new" || true
  fi
fi

echo "SDL2 for Windows: built in $(( $(date +%s) - start )) s"
