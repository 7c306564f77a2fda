#!/usr/bin/env bash
# The game's start over its default content, in a real window on a virtual
# display of its own (1280 x 1024, full screen) with the machine's GL: the
# time from launch to the main menu, where that time goes, the peak memory
# at the main menu (the high-water mark, and what is resident there) and the
# processor time the idle main menu takes.
#
# Usage: game_start.sh <game folder> [runs]
#   The game folder holds the program, assets/ and assets.vca (a build's
#   game/ folder; a release build for figures). Each run starts a returning
#   player's game twice: once with the logos playing out, once skipping
#   each logo with Escape as soon as it shows. With PERF=<file> the last
#   skipping run is recorded by perf into that file.
#
# The phases come from the game's own log lines, each stamped as it is
# written (the log is flushed line by line):
#   window      launch to the video driver (process, device, GL context);
#   start-up    to the first scene (the rest of the start-up);
#   logos       to the loading screen;
#   loading     to the end of its steps (the menu's content);
#   menu        to the main menu's first frame (its scene file, opening it).
set -u
folder="$(readlink -f "$1")"
runs="${2:-3}"
program="$folder/TavorinDunes"
[ -x "$program" ] || { echo "no program in $folder"; exit 2; }
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing"; exit 2; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
openbox </dev/null >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

mkdir -m 700 "$work/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
       XDG_RUNTIME_DIR="$work/runtime" ALSOFT_DRIVERS=null
mkdir -p "$XDG_DATA_HOME/Quillmere/Tavorin Dunes"
write_profile() {
  cat >"$XDG_DATA_HOME/Quillmere/Tavorin Dunes/profile.dat" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Profiles>
	<CommonProfile><Parameters></Parameters></CommonProfile>
	<Profile Name="Ann" Active="true"><Parameters></Parameters></Profile>
</Profiles>
EOF
}

# Stamps each line with the seconds since the launch.
stamp() {
  local line
  while IFS= read -r line; do
    printf '%s %s\n' "$EPOCHREALTIME" "$line"
  done
}

# The launch-relative second of the first log line holding the text.
at() {
  awk -v start="$launch" -v text="$1" 'index($0, text) { printf "%.3f", $1 - start; exit }' "$log"
}

wait_log() {
  for _ in $(seq 1 600); do
    grep -qF -- "$1" "$log" && return 0
    sleep 0.02
  done
  echo "the log never said: $1"; tail -20 "$log"; exit 1
}

# run <skip 0|1> <perf file or "">: one start; prints one line of figures.
run() {
  write_profile
  log="$work/run.log"
  : >"$log"
  local recorder=()
  [ -n "$2" ] && recorder=(perf record -q -F 1999 -o "$2" --)
  launch="$EPOCHREALTIME"
  (cd "$folder" && exec "${recorder[@]}" "$program") > >(stamp >"$log") 2>&1 &
  local outer=$!
  pids+=($outer)
  if [ "$1" = 1 ]; then
    # Escape skips a logo once it shows; the loading screen ends the skipping.
    # Pressed every 20 ms (each press also costs xdotool's start, 5-30 ms on
    # a loaded machine), so that the wait for a press is small beside the
    # game's own time.
    wait_log "Game screen fitted"
    while ! grep -qF "Loading screen:" "$log"; do
      xdotool key Escape
      sleep 0.02
    done
  fi
  wait_log "Main menu opened"
  local game
  game="$(pgrep -n -f "^$program" 2>/dev/null)"
  [ -n "$2" ] || game="$outer"
  # The menu settles (its transition, the traffic's warm-up), then idles.
  sleep 3
  local peak resident ticks_before ticks_after
  peak="$(awk '/^VmHWM/ { print int($2 / 1024) }' "/proc/$game/status")"
  resident="$(awk '/^VmRSS/ { print int($2 / 1024) }' "/proc/$game/status")"
  ticks_before="$(awk '{ print $14 + $15 }' "/proc/$game/stat")"
  sleep 10
  ticks_after="$(awk '{ print $14 + $15 }' "/proc/$game/stat")"
  local idle
  idle="$(awk -v d="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.0f", 100 * d / hz / 10 }')"
  local window
  window="$(xdotool search --name '^Tavorin Dunes$' 2>/dev/null | head -n 1)"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key alt+F4
  wait "$outer" 2>/dev/null
  local window_at startup_at logos_at loading_at menu_at
  window_at="$(at "Using renderer: OpenGL")"
  startup_at="$(at "Game screen fitted")"
  logos_at="$(at "Loading screen:")"
  loading_at="$(at "Loading screen done")"
  menu_at="$(at "Main menu opened")"
  printf '%-6s %7s %8s %6s %8s %6s %8s %8s %6s\n' "$([ "$1" = 1 ] && echo skip || echo play)" \
    "$window_at" "$startup_at" "$logos_at" "$loading_at" "$menu_at" "$peak" "$resident" "$idle"
}

echo "logos  window start-up  logos  loading   menu  peak MB  now MB idle %"
echo "       (seconds from launch at the end of each phase)            (of one core)"
for n in $(seq 1 "$runs"); do
  run 0 ""
  if [ "$n" = "$runs" ] && [ -n "${PERF:-}" ]; then run 1 "$PERF"; else run 1 ""; fi
done
