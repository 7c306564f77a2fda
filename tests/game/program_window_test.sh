#!/usr/bin/env bash
# Runs the program on the test display: its window must open at 1024 x 768,
# its log must hold the expected lines (the renderer it started on, the
# fallbacks it took), it must show the cleared frame, and close (exit 0)
# when the window manager asks it to (Alt+F4 under openbox).
# Usage: program_window_test.sh [--expect TEXT]... [--without-dll NAME]...
#        -- <program> [<runner> ...]
# The runner (Wine for the Windows build) starts the program; --without-dll
# makes Wine act as if the DLL were not there. Exit 77 (skipped) without a
# display.
set -u
expected=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --expect) expected+=("$2"); shift 2 ;;
    --without-dll) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$2=d"; shift 2 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done
shift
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
# Under Wine the runner is not the program's process: the window names it.
fail() {
  echo "FAIL: $*"; cat "$log"
  [ -n "$window" ] && owner="$(xdotool getwindowpid "$window" 2>/dev/null)" && kill "$owner" 2>/dev/null
  kill "$pid" 2>/dev/null; exit 1
}
[ -n "$window" ] || fail "no window appeared"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1024x768"

# The driver may still be starting when the window appears: wait for the
# log lines, then for the first frames.
for line in "${expected[@]}"; do
  for _ in $(seq 1 100); do
    tr -d '\r' <"$log" | grep -qF -- "$line" && break
    sleep 0.1
  done
  tr -d '\r' <"$log" | grep -qF -- "$line" || fail "the log does not say: $line"
done
# The screen as the X server shows it (a window's own image leaves out
# child windows of another visual, such as the ones Wine draws GL into).
centre=""
for _ in $(seq 1 50); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$shot" 2>/dev/null || fail "no screenshot"
  centre="$(convert "$shot" -format "%[pixel:p{$((X + 512)),$((Y + 384))}]" info: 2>/dev/null)"
  [ "$centre" = "srgb(32,48,72)" ] && break
  sleep 0.1
done
[ "$centre" = "srgb(32,48,72)" ] || fail "the centre pixel is $centre, not the clear colour srgb(32,48,72)"

xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "window opened on ${expected[*]}, cleared frame shown, closed with exit 0"
