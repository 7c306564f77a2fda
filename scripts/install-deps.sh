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

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
