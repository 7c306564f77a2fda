#!/usr/bin/env bash
# Runs the game on a virtual display of its own (1280 x 1024, so that
# program tests run side by side) over the test content (a copy of the
# folder given with --content, which holds assets/): its window must cover
# the desktop (full screen, the default without a profile), its log must
# hold the expected lines (the renderer it started on, the fallbacks it
# took), its logos must show (the centre pixel takes the second logo's
# background colour), and it must close (exit 0) when the window manager
# asks it to (Alt+F4 under openbox).
# With --renderer, the one renderer line of the log (a driver names itself
# once it has started) must begin with the text: the driver the program
# runs on is that one, not only one it tried; --audio likewise for the one
# audio line. With --refuse, the log must
# not hold the text; with --warnings N it holds at most N warnings.
# Usage: program_window_test.sh --content DIR [--expect TEXT]...
#        [--renderer TEXT] [--audio TEXT] [--refuse TEXT]... [--warnings N]
#        [--without-dll NAME]... -- <program> [<runner> ...]
# The runner (Wine for the Windows build) starts the program; --without-dll
# makes Wine act as if the DLL were not there. The game's user folder lies
# in the scratch folder (under Wine, in a prefix of the run's own). Exit 77
# (skipped) without Xvfb.
set -u
expected=()
refused=()
renderer=""
audio=""
warnings=""
content=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --content) content="$2"; shift 2 ;;
    --expect) expected+=("$2"); shift 2 ;;
    --renderer) renderer="$2"; expected+=("Using renderer: $2"); shift 2 ;;
    --audio) audio="$2"; expected+=("Using audio: $2"); shift 2 ;;
    --refuse) refused+=("$2"); shift 2 ;;
    --warnings) warnings="$2"; shift 2 ;;
    --without-dll) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$2=d"; shift 2 ;;
    *) echo "unknown option $1"; exit 2 ;;
  esac
done
shift
program="$1"
runner=("${@:2}")
for tool in xdotool import Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done

[ -d "$content/assets" ] || { echo "no content in '$content'"; exit 2; }
program="$(readlink -f "$program")"
work="$(mktemp -d)"
log="$work/log"
shot="$work/shot.png"
# shellcheck source=own_display.sh
source "$(dirname "$0")/own_display.sh"
trap 'release_displays; rm -rf "$work"' EXIT
own_display 1280x1024 "$work" || { echo "FAIL: no virtual display"; exit 1; }
cp -r "$content/assets" "$work/assets"
# The second logo holds for 5 s instead of half a second, so that it is seen
# on a machine busy with the tests beside this one.
sed -i 's/Time="500"/Time="5000"/' "$work/assets/logos/Logos.xml"
mkdir -p "$work/home"
# A runtime folder of its own: the single-instance block of a game that
# another run shows elsewhere does not count here.
mkdir -m 700 "$work/runtime"
(cd "$work" && exec env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
     XDG_RUNTIME_DIR="$work/runtime" \
   "${runner[@]}" "$program") >"$log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name '^(Tavorin Dunes|Fixture Dunes)$' 2>/dev/null | head -n 1)"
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

eval "$(xdotool getdisplaygeometry --shell)"
desktop="${WIDTH}x${HEIGHT}"
size=""
for _ in $(seq 1 200); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  size="${WIDTH}x${HEIGHT}"
  [ "$size" = "$desktop" ] && break
  sleep 0.1
done
[ "$size" = "$desktop" ] || fail "window is $size, not full screen at $desktop"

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
# The test content's second logo lies over srgb(16,32,48) after a second.
centre=""
for _ in $(seq 1 100); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$shot" 2>/dev/null || fail "no screenshot"
  centre="$(convert "$shot" -format "%[pixel:p{$((X + WIDTH / 2)),$((Y + HEIGHT / 2))}]" info: 2>/dev/null)"
  [ "$centre" = "srgb(16,32,48)" ] && break
  sleep 0.1
done
[ "$centre" = "srgb(16,32,48)" ] || fail "the centre pixel is $centre, not the second logo's colour srgb(16,32,48)"

# only_driver <kind> <name>: the log's one "Using <kind>:" line names it.
only_driver() {
  local lines
  lines="$(tr -d '\r' <"$log" | grep -F "Using $1:")"
  [ "$(grep -c . <<<"$lines")" = 1 ] || fail "the log names more than one $1: $lines"
  grep -qF -- "Using $1: $2" <<<"$lines" || fail "the $1 is not $2: $lines"
}
[ -n "$renderer" ] && only_driver renderer "$renderer"
[ -n "$audio" ] && only_driver audio "$audio"
for line in "${refused[@]}"; do
  tr -d '\r' <"$log" | grep -qF -- "$line" && fail "the log says: $line"
done
if [ -n "$warnings" ]; then
  count="$(tr -d '\r' <"$log" | grep -c '^WRN: ')"
  [ "$count" -le "$warnings" ] || fail "$count warnings in the log, not at most $warnings"
fi

xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "window opened on ${expected[*]}, logos shown, closed with exit 0"
