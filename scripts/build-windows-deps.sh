#!/usr/bin/env bash
# Cross-builds the libraries the Windows build needs and that Debian packages
# only for Linux (GoogleTest now; image and sound libraries as they are needed)
# into a cache folder outside the repository. Each library is built once; a
# stamp file records it.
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

echo "$PREFIX"
