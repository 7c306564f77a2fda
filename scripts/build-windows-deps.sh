#!/usr/bin/env bash
# Cross-builds the libraries the Windows build needs and that Debian packages
# only for Linux (GoogleTest, libogg and libvorbis) into a cache folder
# outside the repository. Each library is built once; a stamp file records it.
# Library sources come from Debian's own source packages, fetched with apt
# through a private source list, so that the machine's lists stay untouched.
set -euo pipefail

PREFIX="${WINDEPS_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tavorin-dunes/windeps}"
TOOLCHAIN="$(cd "$(dirname "$0")/.." && pwd)/cmake/toolchain-mingw64.cmake"
WORK="$PREFIX/.work"
mkdir -p "$PREFIX" "$WORK"

stamp() { [ -f "$PREFIX/.stamp-$1" ]; }
done_stamp() { touch "$PREFIX/.stamp-$1"; }

if ! stamp googletest; then
  echo "windows deps: building googletest"
  rm -rf "$WORK/googletest"
  cmake -S /usr/src/googletest -B "$WORK/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$WORK/googletest" >/dev/null
  cmake --install "$WORK/googletest" >/dev/null
  done_stamp googletest
fi

# Debian source packages through a private source list: the machine's own
# Debian entry with "Types: deb-src" and the main suite only.
APT_DIR="$WORK/apt"
apt_private() {
  apt-get -o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" "$@"
}
fetch_source() { # fetch_source <package>: unpacks the source into $WORK/src/<package>-*
  if [ ! -f "$APT_DIR/.updated" ]; then
    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
    local entry suite
    entry="$(grep -m1 -h '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}')"
    suite="$(grep -m1 -h '^Suites:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}')"
    [ -n "$entry" ] || entry="http://deb.debian.org/debian"
    [ -n "$suite" ] || suite="bookworm"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $entry $suite main" >"$APT_DIR/sources.list"
    apt_private update -qq >/dev/null
    touch "$APT_DIR/.updated"
  fi
  mkdir -p "$WORK/src"
  (cd "$WORK/src" && rm -rf "$1"-* "$1"_* && apt_private source -qq "$1" >/dev/null 2>&1)
}

# libogg and libvorbis (with vorbisfile): static, through their autotools
# builds with the posix-thread mingw compilers.
build_autotools() { # build_autotools <package> [configure options...]
  local package="$1"; shift
  fetch_source "$package"
  local dir
  dir="$(find "$WORK/src" -maxdepth 1 -type d -name "$package-*" | head -n1)"
  (cd "$dir" && ./configure --host=x86_64-w64-mingw32 --prefix="$PREFIX" --enable-static --disable-shared \
      CC=x86_64-w64-mingw32-gcc-posix PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig" "$@" >/dev/null \
    && make -j4 >/dev/null && make install >/dev/null)
}

if ! stamp libogg; then
  echo "windows deps: building libogg"
  build_autotools libogg
  done_stamp libogg
fi

if ! stamp libvorbis; then
  echo "windows deps: building libvorbis"
  build_autotools libvorbis --with-ogg="$PREFIX" --disable-docs --disable-examples --disable-oggtest
  done_stamp libvorbis
fi

echo "$PREFIX"
