#!/usr/bin/env bash
# Runs the game on the test display over the test content (a copy of the
# folder given with --content, which holds assets/): its window must cover
# the desktop (full screen, the default without a profile), its log must
# hold the expected lines (the renderer it started on, the fallbacks it
# took), its logos must show (the centre pixel takes the second logo's
# background colour), and it must close (exit 0) when the window manager
# asks it to (Alt+F4 under openbox).
# Usage: program_window_test.sh --content DIR [--expect TEXT]...
#        [--without-dll NAME]... -- <program> [<runner> ...]
# The runner (Wine for the Windows build) starts the program; --without-dll
# makes Wine act as if the DLL were not there. The game's user folder lies
# in the scratch folder. Exit 77 (skipped) without a display.
set -u
expected=()
content=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    --content) content="$2"; shift 2 ;;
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

[ -d "$content/assets" ] || { echo "no content in '$content'"; exit 2; }
program="$(readlink -f "$program")"
work="$(mktemp -d)"
log="$work/log"
shot="$work/shot.png"
trap 'rm -rf "$work"' EXIT
cp -r "$content/assets" "$work/assets"
mkdir -p "$work/home"
# Under Wine the user folder lies in the prefix, which outlives the run: a
# profile another test left there (a windowed choice) must not count here.
if [ ${#runner[@]} -gt 0 ]; then
  appdata="$("${runner[@]}" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
  folder="$(winepath -u "$appdata" 2>/dev/null)"
  [ -n "$folder" ] && rm -f "$folder"/Quillmere/*/profile.dat "$folder"/Quillmere/*/profile.dat.bak
fi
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

xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
echo "window opened on ${expected[*]}, logos shown, closed with exit 0"
