#!/usr/bin/env bash
# Installs the Debian packages that building, testing or playing needs, and
# only those that are missing, so that a repeated run costs nothing.
#
# As a command:   scripts/deps.sh test|play|PACKAGE...
# As a library:   . scripts/deps.sh; qlbk_deps test
#                 qlbk_apt_install pkg1 pkg2 ...
#                 qlbk_ensure_deb_src        (a deb-src entry for apt-get source)
#
# apt-get runs directly as root, through sudo otherwise, always
# noninteractive.

# Everything the test command needs: both build trees, the test cartridge,
# the Windows tests under wine, and the tools the tests drive (an X server,
# a small window manager and xdotool for the window placement and settings
# menu runs, clang with libFuzzer for the fuzz targets).
QLBK_DEPS_TEST=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev zlib1g-dev libgtest-dev
  cc65
  g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  wine64 wine
  xvfb xauth jwm xdotool sox imagemagick
  libfreetype-dev fonts-dejavu-core
  dpkg-dev
  clang libclang-rt-14-dev llvm
)

# Everything needed to configure the Linux tree (its tests and the test
# cartridge included) and to build and play the game program.
QLBK_DEPS_PLAY=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev zlib1g-dev libgtest-dev
  cc65
)

qlbk_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo -- "$@"
  else
    echo "deps: need root (or sudo) to run: $*" >&2
    return 1
  fi
}

qlbk_apt() {
  qlbk_as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$@"
}

# Prints the packages of the arguments that are not installed.
qlbk_missing() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}

QLBK_APT_UPDATED=0
qlbk_apt_update() {
  if [ "$QLBK_APT_UPDATED" -eq 0 ]; then
    qlbk_apt update
    QLBK_APT_UPDATED=1
  fi
}

# Runs apt-get update even when this run has done so already.
qlbk_apt_refresh() {
  QLBK_APT_UPDATED=0
  qlbk_apt_update
}

qlbk_apt_install() {
  local missing
  missing=$(qlbk_missing "$@")
  if [ -z "$missing" ]; then
    return 0
  fi
  # shellcheck disable=SC2086
  echo "deps: installing" $missing
  qlbk_apt_update
  # shellcheck disable=SC2086
  qlbk_apt install $missing
}

# apt-get source needs a deb-src entry. It is added beside the machine's own
# entries and points at the same archive: a deb822 file gets a copy of each
# "Types: deb" stanza as "Types: deb-src", a one-line list gets "deb-src" lines.
qlbk_ensure_deb_src() {
  local have=0 f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && have=1
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -Eiq '^Types:.*deb-src' "$f" && have=1
  done
  if [ "$have" -eq 1 ]; then
    return 0
  fi
  local out=/etc/apt/sources.list.d/qlbk-deb-src.sources tmp
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # Each stanza of "Types: deb" becomes a deb-src stanza; other stanzas go.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[ \t]*deb([ \t]|\n|$)/ {
           sub(/(^|\n)Types:[ \t]*deb/, "&-src"); print }' \
      /etc/apt/sources.list.d/debian.sources >"$tmp"
  fi
  if [ ! -s "$tmp" ] && [ -f /etc/apt/sources.list ]; then
    out=/etc/apt/sources.list.d/qlbk-deb-src.list
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$tmp"
  fi
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "deps: found no Debian archive entry to mirror as deb-src" >&2
    return 1
  fi
  echo "deps: adding $out"
  qlbk_as_root install -m 644 "$tmp" "$out"
  rm -f "$tmp"
  qlbk_apt_refresh
}

qlbk_deps() {
  case "${1:-}" in
    test) qlbk_apt_install "${QLBK_DEPS_TEST[@]}" ;;
    play) qlbk_apt_install "${QLBK_DEPS_PLAY[@]}" ;;
    "") echo "usage: deps.sh test|play|PACKAGE..." >&2; return 2 ;;
    *) qlbk_apt_install "$@" ;;
  esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  qlbk_deps "$@"
fi
