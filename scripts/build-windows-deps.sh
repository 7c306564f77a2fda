#!/usr/bin/env bash
# Cross-builds the libraries the Windows build needs and that Debian packages
# only for Linux (GoogleTest, Google Benchmark, libpng, libjpeg-turbo, libogg
# and libvorbis) into a cache folder outside the repository, as static
# libraries. Library
# sources come from Debian's own source packages, fetched through a private
# source list that leaves the system's apt lists alone. Each library is built
# once; a stamp file records it.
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

# Debian's source package NAME unpacked under $WORK/src-NAME; prints the folder.
debian_source() {
  local name="$1" lists="$WORK/apt-lists" list="$WORK/deb-src.sources"
  if [ ! -f "$list" ]; then
    # The machine's own Debian mirror and suite, as source entries.
    local uris suite
    uris="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
    suite="$(awk '/^Suites:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "${uris:-http://deb.debian.org/debian}" "${suite:-bookworm}" >"$list"
  fi
  local apt=(apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$WORK/deb-src-parts"
             -o Dir::State::Lists="$lists" -o Dir::Cache="$WORK/apt-cache" -qq)
  mkdir -p "$lists/partial" "$WORK/deb-src-parts" "$WORK/apt-cache/archives/partial"
  cp "$list" "$WORK/deb-src-parts/deb-src.sources"
  [ -f "$WORK/.apt-updated" ] || { "${apt[@]}" update >&2 && touch "$WORK/.apt-updated"; }
  rm -rf "$WORK/src-$name" && mkdir -p "$WORK/src-$name"
  (cd "$WORK/src-$name" && "${apt[@]}" source --download-only "$name" >&2 \
     && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null)
  echo "$WORK/src-$name/unpacked"
}

if ! stamp libpng; then
  echo "windows deps: building libpng" >&2
  src="$(debian_source libpng1.6)"
  cmake -S "$src" -B "$WORK/libpng" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_USE_STATIC_LIBS=ON >/dev/null
  cmake --build "$WORK/libpng" >/dev/null
  cmake --install "$WORK/libpng" >/dev/null
  done_stamp libpng
fi

if ! stamp libjpeg; then
  echo "windows deps: building libjpeg-turbo" >&2
  src="$(debian_source libjpeg-turbo)"
  cmake -S "$src" -B "$WORK/libjpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF >/dev/null
  cmake --build "$WORK/libjpeg" >/dev/null
  cmake --install "$WORK/libjpeg" >/dev/null
  done_stamp libjpeg
fi

# libogg and libvorbis (with vorbisfile): static, through their autotools
# builds with the posix-thread mingw compilers.
build_autotools() { # build_autotools <source package> [configure options...]
  local package="$1"; shift
  local dir
  dir="$(debian_source "$package")"
  (cd "$dir" && ./configure --host=x86_64-w64-mingw32 --prefix="$PREFIX" --enable-static --disable-shared \
      CC=x86_64-w64-mingw32-gcc-posix PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig" "$@" >/dev/null \
    && make -j4 >/dev/null && make install >/dev/null)
}

if ! stamp libogg; then
  echo "windows deps: building libogg" >&2
  build_autotools libogg
  done_stamp libogg
fi

if ! stamp libvorbis; then
  echo "windows deps: building libvorbis" >&2
  build_autotools libvorbis --with-ogg="$PREFIX" --disable-docs --disable-examples --disable-oggtest
  done_stamp libvorbis
fi

# Google Benchmark, for the sprite benchmark of the Windows build (Debian's
# source names no git version: the project's own is taken).
if ! stamp benchmark; then
  echo "windows deps: building Google Benchmark" >&2
  src="$(debian_source benchmark)"
  rm -rf "$WORK/benchmark"
  cmake -S "$src" -B "$WORK/benchmark" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF \
    -DGIT_VERSION=0.0.0 >/dev/null
  cmake --build "$WORK/benchmark" >/dev/null
  cmake --install "$WORK/benchmark" >/dev/null
  done_stamp benchmark
fi

echo "$PREFIX"
