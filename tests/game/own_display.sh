# Sourced by the program tests: a virtual display of the test's own, so that
# program tests run side by side, each on its own desktop.
#   own_display <W>x<H> <scratch folder> [bare]
#       starts Xvfb (which picks a free display number itself and reports
#       it: numbers guessed from /tmp can belong to another server, since X
#       servers share abstract sockets) with openbox (none when bare), and
#       sets DISPLAY.
#       Under Wine (runner given, see below) the windows of one Wine server
#       show on the display that server started on: the first call makes a
#       prefix of the test's own in the scratch folder and each call starts
#       a server of its own there for the new display. False when Xvfb
#       does not come up.
#   release_displays   ends the servers and the displays own_display started.
# The test sets runner=(...) (empty for a native program) before calling.
own_display_pids=()
own_prefix=""

own_display() {
  local numfile="$2/display.$1.$RANDOM"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$numfile" </dev/null >/dev/null 2>&1 &
  local xvfb=$!
  own_display_pids+=($xvfb)
  local n=""
  for _ in $(seq 1 100); do
    n="$(tr -dc '0-9' <"$numfile")"
    [ -n "$n" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  { [ -n "$n" ] && kill -0 "$xvfb" 2>/dev/null; } || return 1
  export DISPLAY=":$n"
  # Without a window manager every window destruction under Wine costs ~2 s.
  if [ "${3:-}" != bare ]; then
    openbox </dev/null >/dev/null 2>&1 &
    own_display_pids+=($!)
    sleep 0.5
  fi
  if [ ${#runner[@]} -gt 0 ]; then
    if [ -z "$own_prefix" ]; then
      own_prefix="$2/prefix"
      WINEPREFIX="$own_prefix" wineboot -i </dev/null >/dev/null 2>&1
    fi
    export WINEPREFIX="$own_prefix"
    wineserver -k >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
  fi
  return 0
}

release_displays() {
  [ -n "$own_prefix" ] && WINEPREFIX="$own_prefix" wineserver -k >/dev/null 2>&1
  local pid
  for pid in "${own_display_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${own_display_pids[@]}"; do wait "$pid" 2>/dev/null; done
  own_display_pids=()
  return 0
}
