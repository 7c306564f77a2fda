#!/usr/bin/env bash
# Runs the program on the test display: its window must open at 1024 x 768,
# show the cleared frame drawn through the OpenGL driver, and close (exit 0)
# when the window manager asks it to (Alt+F4 under openbox).
# Usage: program_window_test.sh <program> [<runner> ...]: the runner (Wine
# for the Windows build) starts the program. Exit 77 (skipped) without a display.
set -u
program="$1"
runner=("${@:2}")
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done

log="$(mktemp)"
shot="$(mktemp --suffix=.png)"
trap 'rm -f "$log" "$shot"' EXIT
"${runner[@]}" "$program" >"$log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name '^Tavorin Dunes$' 2>/dev/null | head -n 1)"
  [ -n "$window" ] && break
  sleep 0.1
done
fail() { echo "FAIL: $*"; cat "$log"; kill "$pid" 2>/dev/null; exit 1; }
[ -n "$window" ] || fail "no window appeared"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1024x768"
grep -q "Using renderer: OpenGL" "$log" || fail "the OpenGL driver did not start"

sleep 0.5
import -window "$window" "$shot" 2>/dev/null || fail "no screenshot"
centre="$(convert "$shot" -format '%[pixel:p{512,384}]' info: 2>/dev/null)"
case "$centre" in
  "srgb(32,48,72)") ;;
  *) fail "the centre pixel is $centre, not the clear colour srgb(32,48,72)" ;;
esac

xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "window opened, cleared frame shown, closed with exit 0"
