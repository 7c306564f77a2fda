#!/usr/bin/env bash
# Builds the game (release, Linux) and runs it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=ON >/dev/null
cmake --build build/release --target TavorinDunes content
# The program finds its content in assets/ (and assets.vca) beside it.
cd build/release/game
exec ./TavorinDunes "$@"
