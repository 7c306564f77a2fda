# Sourced by the test script and by developers:
#   start_display                  a virtual X display (Xvfb) with a light
#                                  window manager; sets DISPLAY
#   start_wine_session <prefix>    start_display (if none is running), then a
#                                  Wine prefix and a persistent Wine server
#   stop_wine_session              stops the Wine server and the display

start_display() {
  [ -n "${XVFB_PID:-}" ] && return 0
  # Xvfb picks a free display number itself and reports it once it listens:
  # a number guessed from /tmp can belong to somebody else's server, since
  # X servers share abstract sockets across the whole network namespace.
  local numfile
  numfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  local n=""
  for _ in $(seq 1 100); do
    n="$(tr -dc '0-9' <"$numfile")"
    [ -n "$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  if [ -z "$n" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "start_display: Xvfb did not start" >&2
    XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$n"
  # Without a window manager every window destruction under Wine costs ~2 s.
  openbox </dev/null >/dev/null 2>&1 &
  OPENBOX_PID=$!
}

stop_display() {
  [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait "${OPENBOX_PID:-}" "${XVFB_PID:-}" 2>/dev/null
  OPENBOX_PID=""; XVFB_PID=""
  return 0
}

start_wine_session() {
  local prefix="$1"
  export WINEPREFIX="$prefix"
  export WINEDEBUG=-all
  # A crashing test must fail, not sit in (or be hidden by) the debugger.
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  export WINEARCH=win64
  start_display || return 1
  if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    wineboot -i </dev/null >/dev/null 2>&1 || true
  fi
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop_wine_session() {
  wineserver -k >/dev/null 2>&1 || true
  stop_display
}
