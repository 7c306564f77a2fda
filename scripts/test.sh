#!/usr/bin/env bash
# Builds and runs every test of the project on both platforms:
#   1. Linux native build with AddressSanitizer and UBSan, all unit tests;
#      the audio tests again under ThreadSanitizer (the update thread);
#   2. Windows cross build (mingw-w64), all unit tests under Wine on Xvfb;
#   3. every fuzz target for a bounded time (clang, libFuzzer);
#   4. the benchmarks and the release program are built (not run); the
#      Windows build of step 2 builds its sprite benchmark too.
# Installs what it needs first. Exits non-zero when anything fails.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
BUILD="${BUILD_ROOT:-$ROOT/build}"
failures=()
mkdir -p "$BUILD/logs"
# ccache hits across clones and worktrees: paths below the checkout are
# hashed relative to it, and the build folder's own path is left out.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }

# shellcheck source=wine-session.sh
source scripts/wine-session.sh
# The unit tests' windows and GL draw on one virtual display of both
# platforms; the tests that run the game start displays of their own.
start_display || { echo "FAILED: no virtual display"; exit 1; }
trap 'stop_wine_session' EXIT

step() { echo; echo "=== $* ==="; }
# quiet_build <folder> <log name>: builds, showing the log only on failure.
quiet_build() {
  cmake --build "$1" -j "$JOBS" >"$BUILD/logs/$2-build.log" 2>&1 \
    || { tail -60 "$BUILD/logs/$2-build.log"; return 1; }
}

# 1. Linux ---------------------------------------------------------------
step "Linux build (ASan + UBSan)"
if cmake -S . -B "$BUILD/linux-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
       -DENGINE_SANITIZE=ON -DENGINE_TESTS=ON >"$BUILD/logs/linux-configure.log" 2>&1 \
   && quiet_build "$BUILD/linux-test" linux; then
  step "Linux tests"
  # LeakSanitizer's walk of the threads' dynamic TLS blocks (which it learns
  # through __tls_get_addr) reads a damaged block of the main thread after a
  # GL test and crashes its tracer, in some builds every time; without the
  # walk, what only those blocks point at would be reported as leaked, not
  # hidden.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # Leaks inside the system's GL and X libraries are not ours to fix.
  export LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0"
  # A failed test runs once more: LeakSanitizer's own tracer can crash at
  # the exit of a GL test that passed, while it walks the thread-local
  # storage of Mesa's threads (signal 11, "LeakSanitizer has encountered a
  # fatal error"), now and then on a busy machine. A real failure or leak
  # fails both runs; the first run's output stays in the log.
  (cd "$BUILD/linux-test" && ctest --output-on-failure -j "$JOBS" --timeout 300 --repeat until-pass:2) || failures+=("linux tests")
else
  cat "$BUILD/logs/linux-configure.log" 2>/dev/null | tail -20
  failures+=("linux build")
fi

# 1b. Audio under ThreadSanitizer ----------------------------------------
step "Linux audio tests under ThreadSanitizer"
if cmake -S . -B "$BUILD/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DENGINE_TSAN=ON -DENGINE_TESTS=ON >"$BUILD/logs/tsan-configure.log" 2>&1 \
   && cmake --build "$BUILD/tsan" -j "$JOBS" --target engine_audio_tests >"$BUILD/logs/tsan-build.log" 2>&1; then
  (cd "$BUILD/tsan" && env -u ASAN_OPTIONS -u LSAN_OPTIONS \
     TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/support/tsan.supp" \
     ./tests/engine_audio_tests --gtest_brief=1) || failures+=("audio tests under ThreadSanitizer")
else
  tail -40 "$BUILD/logs/tsan-configure.log" "$BUILD/logs/tsan-build.log" 2>/dev/null
  failures+=("tsan build")
fi

# 2. Windows -------------------------------------------------------------
step "Windows cross build (mingw-w64)"
WINDEPS="$(bash scripts/build-windows-deps.sh | tail -n 1)"
if [ -n "$WINDEPS" ] \
   && cmake -S . -B "$BUILD/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" -DENGINE_BENCH=ON \
       -DWINDEPS_PREFIX="$WINDEPS" >"$BUILD/logs/windows-configure.log" 2>&1 \
   && quiet_build "$BUILD/windows" windows; then
  step "Windows tests under Wine"
  # A fresh display: nothing the Linux tests left behind can take the focus.
  stop_display
  start_wine_session "$BUILD/windows/wineprefix" || failures+=("windows display")
  (cd "$BUILD/windows" && ctest --output-on-failure -j "$JOBS" --timeout 300) || failures+=("windows tests")
  wineserver -k >/dev/null 2>&1 || true
else
  cat "$BUILD/logs/windows-configure.log" 2>/dev/null | tail -20
  failures+=("windows build")
fi

# 3. Fuzz targets --------------------------------------------------------
step "Fuzz targets (${FUZZ_SECONDS} s each)"
if cmake -S . -B "$BUILD/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
       -DENGINE_FUZZ=ON -DENGINE_TESTS=OFF -DENGINE_CONTENT=OFF >"$BUILD/logs/fuzz-configure.log" 2>&1 \
   && quiet_build "$BUILD/fuzz" fuzz; then
  pids=(); names=()
  for target in "$BUILD"/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name="$(basename "$target")"
    corpus="$BUILD/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="$ROOT/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] || seeds=""
    "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" $seeds >"$BUILD/fuzz/$name.log" 2>&1 &
    pids+=($!); names+=("$name")
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "${names[$i]}: clean"
    else
      echo "${names[$i]}: FAILED"; tail -40 "$BUILD/fuzz/${names[$i]}.log"
      failures+=("${names[$i]}")
    fi
  done
else
  cat "$BUILD/logs/fuzz-configure.log" 2>/dev/null | tail -20
  failures+=("fuzz build")
fi

# 4. Release program and benchmarks (built, not run) ---------------------
step "Release build with benchmarks"
if ! { cmake -S . -B "$BUILD/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DENGINE_TESTS=OFF -DENGINE_BENCH=ON >"$BUILD/logs/release-configure.log" 2>&1 \
       && quiet_build "$BUILD/release" release; }; then
  cat "$BUILD/logs/release-configure.log" 2>/dev/null | tail -20
  failures+=("release build")
fi

echo
if [ ${#failures[@]} -eq 0 ]; then
  echo "All test stages passed."
  exit 0
fi
echo "FAILED: ${failures[*]}"
exit 1
