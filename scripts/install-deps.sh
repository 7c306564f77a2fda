#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# fuzzers need, when it is missing. Safe to run again: it only installs what
# is absent.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config git
  libirrlicht-dev zlib1g-dev libsdl2-dev libgl-dev libgl1-mesa-dri libpng-dev libjpeg-dev
  libopenal-dev libvorbis-dev libogg-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev libpugixml-dev libzip-dev libsfml-dev fonts-dejavu-core
  libxml2-utils libstb-dev
  # fuzzing
  clang-14 libclang-rt-14-dev
  # the content build: drawings, fonts, sounds
  librsvg2-bin libfreetype-dev fonts-dejavu-core
  # tools used by tests to make fixtures
  zip unzip xdotool x11-xserver-utils imagemagick python3 libjpeg-turbo-progs sox vorbis-tools
  # windows cross build and its test run
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev
  wine wine64 xvfb xauth openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# apt-get gives up at once while another package installation (an upgrade
# running in the background, another terminal) holds the package lock: wait
# for it, up to INSTALL_DEPS_LOCK_WAIT seconds (10 minutes by default).
lock_wait="${INSTALL_DEPS_LOCK_WAIT:-600}"
lock_poll="${INSTALL_DEPS_LOCK_POLL:-5}"
apt_waiting() {
  local end=$((SECONDS + lock_wait)) told=0 output rc
  while :; do
    rc=0
    output="$($SUDO apt-get "$@" 2>&1)" || rc=$?
    if [ $rc -eq 0 ]; then
      [ -n "$output" ] && printf '%s\n' "$output"
      return 0
    fi
    if ! grep -qiE "could not get lock|unable to lock|is another process using it" <<<"$output"; then
      printf '%s\n' "$output" >&2
      return $rc
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      printf '%s\n' "$output" >&2
      echo "install-deps: another package installation still holds the package lock after ${lock_wait} s;" \
           "let it finish (or end it), then run this again" >&2
      return $rc
    fi
    [ "$told" = 1 ] ||
      echo "install-deps: another package installation holds the package lock; waiting for it (at most ${lock_wait} s)" >&2
    told=1
    sleep "$lock_poll"
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  apt_waiting update -qq
  apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
fi
