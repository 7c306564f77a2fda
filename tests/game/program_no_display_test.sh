#!/usr/bin/env bash
# The game started where there is no display: it says so in its log and
# ends at once with a non-zero exit code, leaving no profile behind.
# Usage: program_no_display_test.sh <program>
set -u
program="$(readlink -f "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
   XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/runtime" timeout 20 "$program") >"$work/log" 2>&1
code=$?
fail() { echo "FAIL: $*"; cat "$work/log"; exit 1; }
[ "$code" = 1 ] || fail "exit code $code, not 1"
grep -q "No display: the game needs a screen to open its window on" "$work/log" || fail "the log does not say there is no display"
[ -z "$(find "$work/home" -name profile.dat 2>/dev/null)" ] || fail "a profile was written"
echo "without a display the game said so and ended with exit code 1"
