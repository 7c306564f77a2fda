#!/usr/bin/env bash
# The game run for real over its default content, on a virtual display of
# the run's own (1280 x 1024, or another size where a case needs another
# desktop), driven by xdotool, so that runs go side by side. One case per
# run:
#   screens-archive, screens-folder
#               for a returning player, the two logos, the loading screen
#               and the main menu appear in that order, each matching its
#               committed picture (compared at 320 x 256 within a
#               tolerance), with the content from the engine archive alone
#               or from the plain folder alone: both give the same screens;
#   instance    a second start while the game runs brings its minimised
#               window back and ends at once with exit code 0;
#   fullscreen  on a 1680 x 1050 desktop the game starts full screen with
#               the fitted interface and 2-pixel bars, Alt+Enter gives a
#               1024 x 768 window and Alt+Enter again full screen; on
#               1280 x 720 it starts pillarboxed with 66-pixel bars and stays
#               full screen (too low for a window); on 1024 x 1024 it is
#               letterboxed;
#   bare-fullscreen
#               on a display without a window manager, Alt+Enter gives a
#               1024 x 768 window and Alt+Enter again the full-screen menu,
#               a window over the whole display; Yes in the quit
#               confirmation ends the game with exit 0;
#   close       a player's choice made with Alt+Enter is saved in the
#               profile (full screen on the 1280 x 1024 test display is
#               stretched), closing the window ends the game with exit 0, and
#               the next start takes the choice up again; its window
#               destroyed by another program, that one too ends with exit 0;
#   menu        the main menu's buttons, clicked, open their scenes, each
#               matching its picture (the achievements' Earned page too,
#               worded while empty), and Play goes through the loading
#               screen to the map, which Escape leaves for the menu;
#   dialogs     the quit confirmation opened with Escape (its dim out to
#               the screen's edges) and cancelled with No, opened with the
#               menu's button (which shows no hover below it) and confirmed
#               with Yes: exit code 0, and no frame presented after the
#               close;
#   players     on a first start a player is created by typing a name with
#               a letter beyond ASCII and picking a picture, chosen in the
#               list, and greeted by the menu; the next start greets that
#               player again; deleted through the message box, the player is
#               gone at the next start, which asks for a new one;
#   options     the music volume changed and the sound muted in the options
#               are kept at the next start;
#   comic       New Game for a new player plays the first comic, each
#               panel's picture in sight from its start, before its bubbles,
#               to the end; its skip button leads on to the first level:
#               the gameplay screen with the level's objectives over it;
#               closing the window there asks first, and Yes ends the game;
#   tutorial    a new player's first level, its objectives closed, shows
#               the tutorial's welcome where the level's first hint puts
#               it, in front of the bottom panel; its OK leads to the lot
#               to choose, where a click on another lot is refused and one
#               on the first leads on; the skip button's first press asks,
#               its second ends the tutorial;
#   level       the first level played with the mouse by a player with the
#               tutorial and the tips switched off, on a copy of the content
#               whose first level has one short goal (a camping of the
#               player's own), no random requests and more money at the
#               start: the objectives closed, materials and then workers
#               bought on the pages their chips open (each paid in the HUD
#               and delivered beside the panel), an owned empty lot
#               clicked, the hotels opened in the build menu and a camping
#               built; the HUD's income rises from $0 to $900, the goal is
#               met, the level-completed window shows and its OK goes on to
#               the map;
#   loop        a player who passed the first four levels, the fourth with
#               gold, goes from the main menu to the map, into the shop
#               (its own screen, with nothing of the map showing through)
#               and back, into the headquarters and back, then plays the
#               first level again on a copy of the content whose first
#               level has one short goal, to its end and back to the map;
#               each screen matches its picture (the same pictures under
#               Wine, drawn by Direct3D 9);
#   credits     the credits roll and, past their last line, roll again;
#   greeting    a name longer than the name field takes is greeted inside
#               the menu's speech bubble;
#   nocontent   started without its content, the game says why in a
#               message box of the system and, once it is answered, ends
#               with exit code 1.
# Usage: program_front_end_test.sh <case> <content folder> <reference folder>
#        -- <program> [<runner> ...]
# The content folder holds assets/ and assets.vca (the build's game folder).
# With --update the cases write their pictures into the reference folder
# instead of comparing. Exit 77 (skipped) without Xvfb or the other tools.
set -u
update=0
# The waits are for a quiet machine; a test run beside other work, or Wine
# on a slow one, may take longer (PROGRAM_TEST_PATIENCE times as long; a
# screen that shows in time ends its wait at once).
patience="${PROGRAM_TEST_PATIENCE:-3}"
[ "${1:-}" = "--update" ] && { update=1; shift; }
case_name="$1"
content="$(readlink -f "$2")"
references="$(readlink -f "$3")"
shift 3
[ "${1:-}" = "--" ] && shift
program="$(readlink -f "$1")"
runner=("${@:2}")
for tool in xdotool import compare convert Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
[ -f "$content/assets.vca" ] || { echo "no content in $content: skipped"; exit 77; }

work="$(mktemp -d)"
# shellcheck source=own_display.sh
source "$(dirname "$0")/own_display.sh"
game_pids=()
cleanup() {
  for pid in "${game_pids[@]}"; do kill "$pid" 2>/dev/null; done
  # A game held by a message box does not end on a request.
  for pid in "${game_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || continue
    sleep 1
    kill -9 $(pgrep -P "$pid") "$pid" 2>/dev/null
  done
  release_displays
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
# A runtime folder of this run's own: the single-instance block of a game
# that some other run shows on its own display does not count here.
mkdir -m 700 "$work/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
       XDG_RUNTIME_DIR="$work/runtime"
runs=0

fail() {
  echo "FAIL: $*"
  for log in "$work"/run*.log; do [ -f "$log" ] && { echo "--- $log"; tr -d '\r' <"$log" | tail -40; }; done
  exit 1
}

# Under Wine the prefix outlives the run: a profile an earlier run left
# there does not count.
clear_profiles() {
  [ ${#runner[@]} -gt 0 ] && rm -f "$(profile_folder)/profile.dat"
}

# Runs the game from a folder of its own that holds only the archive or only
# the plain folder of the content.
use_layout() {
  mkdir -p "$work/layout"
  case "$1" in
  archive) ln -s "$content/assets.vca" "$work/layout/assets.vca" ;;
  folder) ln -s "$content/assets" "$work/layout/assets" ;;
  esac
  content="$work/layout"
}

# The folder that holds profile.dat for the program under the runner.
profile_folder() {
  if [ ${#runner[@]} -gt 0 ]; then
    local appdata
    appdata="$("${runner[@]}" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
    echo "$(winepath -u "$appdata" 2>/dev/null)/Quillmere/Tavorin Dunes"
  else
    echo "$XDG_DATA_HOME/Quillmere/Tavorin Dunes"
  fi
}

# Starts the game again once the one before has let go of its window and
# its single-instance block (under Wine the program ends a moment after
# its runner).
restart_game() {
  for _ in $(seq 1 50); do
    xdotool search --name '^Tavorin Dunes$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  sleep 2
  start_game
}

# Starts the game from the content folder; sets game_pid and game_log.
start_game() {
  runs=$((runs + 1))
  game_log="$work/run$runs.log"
  (cd "$content" && exec "${runner[@]}" "$program") >"$game_log" 2>&1 &
  game_pid=$!
  game_pids+=("$game_pid")
}

wait_window() {
  window=""
  for _ in $(seq 1 150); do
    window="$(xdotool search --name '^Tavorin Dunes$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  fail "no window appeared"
}

# Waits until the window has the size WxH.
wait_size() {
  local size=""
  for _ in $(seq 1 100); do
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
    size="${WIDTH}x${HEIGHT}"
    [ "$size" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the window is $size, not $1"
}

wait_log() {
  for _ in $(seq 1 "${2:-150}"); do
    tr -d '\r' <"$game_log" | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the log does not say: $1"
}

# The number of times the log holds the line.
log_count() {
  tr -d '\r' <"$game_log" | grep -cF -- "$1"
}

wait_exit() {
  for _ in $(seq 1 $((100 * patience))); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
  wait "$game_pid"
  exit_code=$?
}

# Alt+F4, again while the window stays (a window that has just been made
# may not have the keyboard yet under Wine).
close_window() {
  for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool key alt+F4
    for _ in $(seq 1 20); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null || break
  done
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after the window was closed"
}

# Alt+F4 over a game that asks first, again until the game says it was
# asked (a key sent while a screen is being switched can be lost).
ask_to_close() {
  local asked
  asked="$(log_count "The game is asked to close")"
  for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool key alt+F4
    for _ in $(seq 1 $((20 * patience))); do
      [ "$(log_count "The game is asked to close")" -gt "$asked" ] && return 0
      sleep 0.1
    done
  done
  fail "the log does not say: The game is asked to close"
}

# The screen at 320 x 256, in the file given.
small_screenshot() {
  import -window root "$work/full.png" 2>/dev/null || fail "no screenshot"
  convert "$work/full.png" -resize 320x256! "$1"
}

# The normalised root-mean-square difference of two pictures.
rmse() {
  compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

# Waits until the screen matches the reference picture <name>.png within
# the tolerance, for at most the seconds given; with a geometry (WxH+X+Y of
# the 320 x 256 picture) only that part of both is compared, for a change
# too small to tell in the whole screen. With --update it waits the seconds
# and writes the picture instead.
wait_screen() {
  local name="$1" tolerance="$2" seconds="$3" part="${4:-}" shot="$work/shot.png" best=1 difference
  local reference="$references/$name.png"
  if [ -n "$part" ] && [ $update = 0 ]; then
    convert "$references/$name.png" -crop "$part" +repage "$work/part.png"
    reference="$work/part.png"
  fi
  if [ $update = 1 ]; then
    sleep "$seconds"
    small_screenshot "$references/$name.png"
    echo "wrote $name.png"
    return 0
  fi
  local end=$((SECONDS + seconds * patience))
  while [ $SECONDS -le $end ]; do
    small_screenshot "$shot"
    [ -n "$part" ] && convert "$shot" -crop "$part" +repage "$shot"
    difference="$(rmse "$shot" "$reference")"
    awk "BEGIN { exit !($difference < $best) }" && best="$difference"
    if awk "BEGIN { exit !($difference <= $tolerance) }"; then
      echo "$name shown (difference $difference)"
      return 0
    fi
    sleep 0.2
  done
  cp "$shot" "${KEEP_SHOTS:-$work}/$name-seen.png" 2>/dev/null
  fail "the screen never matched $name (closest $best, tolerance $tolerance)"
}

# Every shot for the seconds given matches the reference <name> within the
# tolerance (in the part given, as for wait_screen): a look that must hold,
# not only show once. With --update it only waits the seconds.
hold_screen() {
  local name="$1" tolerance="$2" seconds="$3" part="${4:-}" shot="$work/shot.png" difference
  local reference="$references/$name.png"
  if [ $update = 1 ]; then
    sleep "$seconds"
    return 0
  fi
  if [ -n "$part" ]; then
    convert "$references/$name.png" -crop "$part" +repage "$work/part.png"
    reference="$work/part.png"
  fi
  local end=$((SECONDS + seconds))
  while [ $SECONDS -lt $end ]; do
    small_screenshot "$shot"
    [ -n "$part" ] && convert "$shot" -crop "$part" +repage "$shot"
    difference="$(rmse "$shot" "$reference")"
    if ! awk "BEGIN { exit !($difference <= $tolerance) }"; then
      cp "$shot" "${KEEP_SHOTS:-$work}/$name-left.png" 2>/dev/null
      fail "the screen did not hold $name (difference $difference, tolerance $tolerance)"
    fi
  done
  echo "$name held for $seconds s"
}

# Picks the reference pictures out of a recorded start: the studio logo and
# the title where each holds still, the loading screen between the title
# and the menu, and the settled menu (the last shot).
write_pictures() {
  convert "$work/rec/1.ppm" -fill black -colorize 100 "$work/black.png"
  local i logos="" title="" loading="" brightest=0
  for i in $(seq 2 $shots); do
    local still far
    still="$(rmse "$work/rec/$i.ppm" "$work/rec/$((i - 1)).ppm")"
    far="$(rmse "$work/rec/$i.ppm" "$work/black.png")"
    if [ -z "$logos" ]; then
      awk "BEGIN { exit !($still < 0.005 && $far > 0.05) }" && logos=$i
    elif [ -z "$title" ]; then
      awk "BEGIN { exit !($still < 0.005 && $(rmse "$work/rec/$i.ppm" "$work/rec/$logos.ppm") > 0.05) }" && title=$i
    fi
  done
  [ -n "$title" ] || fail "the logos were not seen"
  # The loading screen is the shot farthest from the title, the menu and
  # black alike among those that hold nearly still (a cross-fade changes
  # from one shot to the next).
  for i in $(seq $((title + 1)) $shots); do
    local from_title from_menu from_black nearest
    awk "BEGIN { exit !($(rmse "$work/rec/$i.ppm" "$work/rec/$((i - 1)).ppm") < 0.02) }" || continue
    from_title="$(rmse "$work/rec/$i.ppm" "$work/rec/$title.ppm")"
    from_menu="$(rmse "$work/rec/$i.ppm" "$work/rec/$shots.ppm")"
    from_black="$(rmse "$work/rec/$i.ppm" "$work/black.png")"
    nearest="$(awk "BEGIN { n = $from_title; if ($from_menu < n) n = $from_menu; if ($from_black < n) n = $from_black; print n }")"
    awk "BEGIN { exit !($nearest > $brightest) }" && { loading=$i; brightest=$nearest; }
  done
  [ -n "$loading" ] || fail "the loading screen was not seen"
  [ -n "${KEEP_SHOTS:-}" ] && cp "$work/rec/"*.ppm "$KEEP_SHOTS/"
  convert "$work/rec/$logos.ppm" "$references/logos.png"
  convert "$work/rec/$title.ppm" "$references/title.png"
  convert "$work/rec/$loading.ppm" "$references/loading.png"
  convert "$work/rec/$shots.ppm" "$references/menu.png"
  echo "wrote the pictures of shots $logos, $title, $loading and $shots"
}

# Clicks the interface point (x, y) of a 1024 x 768 design on a full-screen
# 1280 x 1024 window (stretched by 1.25 and 1.3333).
click_ui() {
  xdotool mousemove "$(( $1 * 5 / 4 ))" "$(( $2 * 4 / 3 ))"
  sleep 0.2
  xdotool click 1
}

# Writes a plain profile file (the game still reads one) with one active
# player named Ann (or the name given second) and the player's parameters
# (XML elements) given.
# A content folder of links to the built one ($content from then on) whose
# first level has one short goal, a camping of the player's own, and no
# random events; sed expressions given change more of its configuration
# ($config).
short_goal_layout() {
  mkdir -p "$work/layout"
  cp -rs "$content/assets" "$work/layout/assets"
  config="$work/layout/assets/levels/level1/LevelConfiguration.xml"
  rm "$config"
  sed "$@" -e '/<Objectives>/,/<\/Objectives>/c\
	<Objectives>\
		<Objective Type="HaveTypedBuildingsCount" BuildingTypes="Camping1;Camping2;Camping3" Value="1" MustOwn="true" InfoStr="%Obj_Level1_Campings%" />\
	</Objectives>' -e '/<RandomEvents>/,/<\/RandomEvents>/c\
	<RandomEvents />' "$content/assets/levels/level1/LevelConfiguration.xml" >"$config"
  grep -q 'Value="1" MustOwn' "$config" && ! grep -q RegularLetterRequest "$config" ||
    fail "the short goal was not written into the level's configuration"
  content="$work/layout"
}

# On the first level: the owned empty lot above the first street, fourth
# from the left, opens its panel of build categories, and a camping from
# its list is built; then the mouse leaves the level's buildings.
build_camping_on_the_owned_lot() {
  click_ui 590 265
  wait_screen level_plot_panel 0.06 5 320x56+0+200
  click_ui 201 638
  wait_screen level_build_menu 0.06 5 320x56+0+200
  click_ui 207 655
  xdotool mousemove 640 300
}

write_profile() {
  folder="$(profile_folder)"
  mkdir -p "$folder"
  cat >"$folder/profile.dat" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<Profiles>
	<CommonProfile><Parameters></Parameters></CommonProfile>
	<Profile Name="${2:-Ann}" Active="true"><Parameters>$1</Parameters></Profile>
</Profiles>
EOF
}

if [ "$case_name" = bare-fullscreen ]; then
  own_display 1280x1024 "$work" bare || fail "no virtual display"
else
  own_display 1280x1024 "$work" || fail "no virtual display"
fi
clear_profiles
case "$case_name" in
screens-archive|screens-folder)
  use_layout "${case_name#screens-}"
  write_profile ""
  start_game
  wait_window
  wait_size "$(xdotool getdisplaygeometry | tr ' ' x)"
  # The screen ten times a second until the main menu has settled: the
  # loading screen shows for a moment only.
  mkdir -p "$work/rec"
  shots=0
  menu_at=0
  end=$((SECONDS + 45 * patience))
  # Writing the pictures: the menu has settled after 16 seconds.
  [ $update = 1 ] && end=$((SECONDS + 16))
  while [ $SECONDS -lt $end ]; do
    shots=$((shots + 1))
    import -window root -resize 320x256! "ppm:$work/rec/$shots.ppm" 2>/dev/null || fail "no screenshot"
    if [ $update = 0 ] && [ $((shots % 5)) = 0 ] &&
       awk "BEGIN { exit !($(rmse "$work/rec/$shots.ppm" "$references/menu.png") <= 0.08) }"; then
      menu_at=$shots; break
    fi
  done
  close_window
  if [ $update = 1 ]; then
    write_pictures
    exit 0
  fi
  [ $menu_at -gt 0 ] || fail "the main menu never showed"
  # Drawn by the first driver of the chain: Direct3D 9 on Windows.
  renderer="Using renderer: OpenGL"
  [ ${#runner[@]} -gt 0 ] && renderer="Using renderer: Direct3D 9.0"
  tr -d '\r' <"$game_log" | grep -qF "$renderer" || fail "the log does not say: $renderer"
  # On Linux, with a sound device, a normal start logs no warning nor error
  # and names no driver it did not use.
  if [ ${#runner[@]} = 0 ]; then
    odd="$(tr -d '\r' <"$game_log" | grep -E '^(ERR|WRN): |Direct3D|DIRECT3D|Null Device|Null audio|ALSA lib|AL lib')"
    [ -z "$odd" ] || fail "the log of a normal start says: $odd"
  fi
  # In order: the studio logo, the title, the loading screen, the menu.
  from=1
  for expected in logos:0.04 title:0.04 loading:0.08 menu:0.08; do
    name="${expected%%:*}"
    tolerance="${expected#*:}"
    found=0; best=1
    for i in $(seq $from $shots); do
      difference="$(rmse "$work/rec/$i.ppm" "$references/$name.png")"
      awk "BEGIN { exit !($difference < $best) }" && best="$difference"
      if awk "BEGIN { exit !($difference <= $tolerance) }"; then found=$i; break; fi
    done
    [ $found -gt 0 ] || { cp "$work/rec/"*.ppm "${KEEP_SHOTS:-$work}/" 2>/dev/null; fail "no screen after shot $from matched $name (closest $best, tolerance $tolerance)"; }
    echo "$name shown (shot $found, difference $best)"
    eval "shown_$name=$found"
    from=$found
  done
  # The loading bar fills while the loading screen shows: the darkest and
  # the brightest look of its channel lie apart. The reference shows the
  # bar as the screen opens, nearly empty, and counts as its first look: a
  # loaded machine's screenshots may catch only the bar's last part.
  crop_bar() { convert "$1" -resize 320x256! -crop 200x8+60+218 +repage -colorspace gray -format '%[fx:mean]' info:; }
  darkest="$(crop_bar "$references/loading.png")"; brightest=0
  for i in $(seq "$shown_loading" "$shown_menu"); do
    awk "BEGIN { exit !($(rmse "$work/rec/$i.ppm" "$references/loading.png") <= 0.08) }" || continue
    bar="$(crop_bar "$work/rec/$i.ppm")"
    darkest="$(awk "BEGIN { print ($bar < $darkest) ? $bar : $darkest }")"
    brightest="$(awk "BEGIN { print ($bar > $brightest) ? $bar : $brightest }")"
  done
  awk "BEGIN { exit !($brightest - $darkest >= 0.1) }" ||
    fail "the loading bar did not move (its channel from $darkest to $brightest)"
  echo "the loading bar moved (its channel from $darkest to $brightest)"
  echo "logos, loading screen and main menu shown in order; closed with exit 0"
  ;;
instance)
  start_game
  first_pid=$game_pid
  first_log=$game_log
  wait_window
  sleep 2
  # Minimised, the first window is restored and raised by the second start.
  xdotool windowminimize --sync "$window" 2>/dev/null
  start_game
  wait_exit
  [ "$exit_code" = 0 ] || fail "the second start ended with exit code $exit_code"
  [ "$(tr -d '\r' <"$game_log" | grep -c "Using renderer")" = 0 ] || fail "the second start made a video driver"
  kill -0 "$first_pid" 2>/dev/null || fail "the first game ended"
  raised=0
  # Up to 15 s: under Wine on a busy machine the restore can take seconds.
  for _ in $(seq 1 150); do
    xdotool search --onlyvisible --name '^Tavorin Dunes$' 2>/dev/null | grep -qx "$window" && { raised=1; break; }
    sleep 0.1
  done
  [ $raised = 1 ] || fail "the first window was not brought back"
  game_pid=$first_pid
  game_log=$first_log
  close_window
  echo "the second start brought the first window back and ended at once with exit 0; the first closed with exit 0"
  ;;
fullscreen)
  own_display 1680x1050 "$work" || fail "no virtual display of 1680x1050"
  start_game
  wait_window
  wait_size 1680x1050
  wait_log "Game screen fitted. Scene pos:140,0; Scale:1.367188,1.367188"
  # The bars hide what lies beyond 1.6 times the height: 2 pixels a side.
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key alt+Return
  wait_size 1024x768
  wait_log "Game screen fitted. Scene pos:0,0; Scale:1.000000,1.000000"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key alt+Return
  wait_size 1680x1050
  for _ in $(seq 1 100); do
    [ "$(log_count "Game screen fitted. Scene pos:140,0; Scale:1.367188,1.367188")" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(log_count "Game screen fitted. Scene pos:140,0; Scale:1.367188,1.367188")" -ge 2 ] ||
    fail "full screen again is not fitted with its bars"
  close_window

  own_display 1280x720 "$work" || fail "no virtual display of 1280x720"
  start_game
  wait_window
  wait_size 1280x720
  wait_log "Game screen fitted. Scene pos:160,0; Scale:0.937500,0.937500"
  small_screenshot "$work/pillarbox.png"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key alt+Return
  sleep 1
  wait_size 1280x720
  # The 66-pixel bars: black from the screen's edges inwards.
  import -window root "$work/bars.png" 2>/dev/null
  for x in 0 65 1214 1279; do
    pixel="$(convert "$work/bars.png" -format "%[pixel:p{$x,360}]" info: 2>/dev/null)"
    # ImageMagick names black by the picture's colour space: a screenshot
    # whose pixels are all grey comes back as gray(0).
    case "$pixel" in "srgb(0,0,0)" | black | "gray(0)") ;; *) fail "column $x is $pixel, not a black bar" ;; esac
  done
  close_window

  own_display 1024x1024 "$work" || fail "no virtual display of 1024x1024"
  start_game
  wait_window
  wait_size 1024x1024
  wait_log "Game screen fitted. Scene pos:0,128; Scale:1.000000,1.000000"
  close_window
  echo "1680 x 1050 full screen, window and back; 1280 x 720 pillarboxed and kept full screen; 1024 x 1024 letterboxed"
  ;;
bare-fullscreen)
  write_profile ""
  start_game
  wait_window
  wait_size 1280x1024
  wait_screen menu_player 0.09 20
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove 640 512
  xdotool key alt+Return
  wait_size 1024x768
  xdotool mousemove 640 512
  xdotool key alt+Return
  wait_size 1280x1024
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X,$Y" = "0,0" ] || fail "the full-screen window lies at $X,$Y, not over the display"
  wait_screen menu_player 0.09 5
  xdotool key Escape
  wait_screen quit 0.08 5
  click_ui 398 472
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after Yes"
  echo "without a window manager Alt+Enter gave a window and full screen again over the whole display"
  ;;
close)
  # A player who chose a window.
  write_profile '<bool Name="FullScreen" Value="false" />'
  start_game
  wait_window
  wait_size 1024x768
  wait_log "Game screen fitted"
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key alt+Return
  wait_size "$(xdotool getdisplaygeometry | tr ' ' x)"
  # The test display, 1280 x 1024, is near enough to 4:3 to be stretched.
  [ "$(xdotool getdisplaygeometry | tr ' ' x)" = 1280x1024 ] &&
    wait_log "Game screen fitted. Scene pos:0,0; Scale:1.250000,1.333333"
  close_window
  head -c 5 "$folder/profile.dat" | grep -q "<?xml" && fail "the profile was not saved"
  start_game
  wait_window
  wait_size "$(xdotool getdisplaygeometry | tr ' ' x)"
  if [ ${#runner[@]} -gt 0 ]; then
    close_window
  else
    # Destroyed from outside, the window takes the game with it as a close.
    wait_log "Game screen fitted"
    xdotool windowclose "$window"
    wait_exit
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after the window was destroyed by another program"
    wait_log "The window was destroyed by another program" 1
  fi
  echo "the player's full-screen choice was saved, the game closed with exit 0 and started full screen again"
  ;;
menu)
  # A player who passed the first level and chose the second: Play leads
  # to the map.
  write_profile '<int Name="MaxUnlockedLevelIndex" Value="0" /><int Name="LevelIndex" Value="1" />'
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  # Options, Achievements and Credits open over the menu and go back on
  # Escape.
  for button in "2:options" "3:achievements" "4:credits"; do
    click_ui 846 $((263 + 74 * ${button%%:*}))
    wait_screen "${button#*:}" 0.08 5
    # Nothing earned yet: the Earned page says so.
    if [ "${button#*:}" = achievements ]; then
      click_ui 403 163
      wait_screen achievements_earned 0.08 5
    fi
    xdotool key Escape
    wait_screen menu_player 0.09 5
  done
  # Play goes through the loading screen to the map: the first district
  # open under its name, the second level chosen with its marker, the other
  # districts under clouds; Escape goes back to the menu.
  click_ui 846 263
  wait_log "Loading screen done, opening scenes/MapNewScene.vscn" 100
  wait_screen map_player 0.08 10
  xdotool key Escape
  wait_screen menu_player 0.09 20
  close_window
  echo "the menu's buttons opened their scenes and went back; Play went through the loading screen to the map and back"
  ;;
dialogs)
  write_profile ""
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  xdotool key Escape
  wait_screen quit 0.08 5
  # The dim reaches the screen's edges: its top row and left column are as
  # dark as the rows and columns beside them.
  if [ $update = 0 ]; then
    import -window root "$work/full.png" 2>/dev/null || fail "no screenshot"
    for bands in 1280x1+0+0:1280x1+0+3 1x1024+0+0:1x1024+3+0; do
      edge="$(convert "$work/full.png" -crop "${bands%%:*}" +repage -colorspace gray -format '%[fx:mean]' info:)"
      inner="$(convert "$work/full.png" -crop "${bands#*:}" +repage -colorspace gray -format '%[fx:mean]' info:)"
      awk "BEGIN { d = $edge - $inner; exit !(d < 0.03 && d > -0.03) }" ||
        fail "the screen's edge ${bands%%:*} is $edge beside $inner: not dimmed"
    done
  fi
  # No (the dialog's right button) goes back to the menu.
  click_ui 626 472
  wait_screen menu_player 0.09 5
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended on No"
  click_ui 846 633
  wait_screen quit 0.08 5
  # The pointer still on the menu's Quit button: no hover glow below the
  # dialog.
  wait_screen quit 0.05 3 95x26+217+198
  click_ui 398 472
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after Yes"
  # No frame is presented into the window once Yes has closed it.
  tr -d '\r' <"$game_log" | grep -qiE "present failed|device lost" && fail "a frame was presented after the close"
  echo "the quit confirmation came on Escape and on the menu's button; No went back, Yes ended the game with exit 0"
  ;;
players)
  # The letter beyond ASCII on a key of its own before the game starts: a
  # key that xdotool maps while typing can reach the game before its
  # keyboard map has caught up, and give no character.
  command -v xmodmap >/dev/null || { echo "xmodmap missing: skipped"; exit 77; }
  xmodmap -e "keycode 93 = ediaeresis Ediaeresis"
  trap 'xmodmap -e "keycode 93 =" 2>/dev/null; cleanup' EXIT
  start_game
  wait_window
  wait_screen input_name 0.08 20
  # The field takes the keys once the dialog has come to rest.
  sleep 1
  click_ui 512 221
  xdotool type --delay 150 "Zoë"
  sleep 0.5
  # The third picture of the women's page.
  click_ui 675 447
  wait_screen input_filled 0.08 5 131x123+94+63
  click_ui 632 615
  wait_screen players_list 0.08 5
  click_ui 752 602
  wait_screen menu_zoe 0.09 5
  wait_screen menu_zoe 0.05 5 105x30+10+92
  close_window
  restart_game
  wait_window
  wait_screen menu_zoe_again 0.09 20
  wait_screen menu_zoe_again 0.05 5 105x30+10+92
  click_ui 846 337
  wait_screen players_list 0.08 5
  click_ui 508 602
  wait_screen delete_box 0.08 5
  click_ui 388 474
  wait_screen players_empty 0.08 5
  close_window
  restart_game
  wait_window
  wait_screen input_name 0.08 20
  close_window
  echo "a player named Zoë was created with her picture, greeted, kept for the next start and deleted for good"
  ;;
options)
  write_profile ""
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 411
  wait_screen options 0.08 5
  # The music slider pressed at a fifth of its way, the sound switched off.
  click_ui 458 300
  click_ui 776 225
  wait_screen options_changed 0.08 5
  wait_screen options_changed 0.05 2 43x16+221+67
  wait_screen options_changed 0.05 2 49x10+126+95
  close_window
  restart_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 411
  wait_screen options_changed 0.08 5
  wait_screen options_changed 0.05 2 43x16+221+67
  wait_screen options_changed 0.05 2 49x10+126+95
  close_window
  echo "the music volume and the muted sound chosen in the options came back at the next start"
  ;;
comic)
  write_profile ""
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 263
  # Panel 1 stays in sight while panel 2 and its bubble come; then the top
  # row, both panels with their bubble, holds while the next panels come.
  wait_screen comic_top 0.05 7 150x100+7+8
  hold_screen comic_top 0.05 4 150x100+7+8
  wait_screen comic_top 0.05 3 303x102+7+8
  hold_screen comic_top 0.05 5 303x102+7+8
  wait_screen comic 0.08 4
  # The mouse moved over the skip button shows it; a click on it skips.
  xdotool mousemove 1242 1002
  sleep 1
  xdotool mousemove "$(( 898 * 5 / 4 ))" "$(( 728 * 4 / 3 ))"
  sleep 1
  xdotool click 1
  wait_log "Loading screen done, starting the level levels/level1/" 150
  # The level under the gameplay screen, its objectives over it.
  wait_screen level_objectives 0.08 15
  # Closing the window over a running level asks first; Yes ends the game.
  ask_to_close
  sleep 2
  click_ui 398 472
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after Yes"
  echo "New Game played the first comic; skipping it went on to the first level with its objectives"
  ;;
tutorial)
  write_profile ""
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 263
  # The comic skipped as soon as its button shows.
  for _ in $(seq 1 $((20 * patience))); do
    xdotool mousemove 1242 1002
    sleep 0.5
    xdotool mousemove "$(( 898 * 5 / 4 ))" "$(( 728 * 4 / 3 ))"
    sleep 0.5
    xdotool click 1
    tr -d '\r' <"$game_log" | grep -qF "starting the level levels/level1/" && break
  done
  wait_log "Loading screen done, starting the level levels/level1/" 150
  wait_screen level_objectives 0.08 15
  click_ui 501 603
  # The welcome in its window where the level's first hint places it, in
  # front of the bottom panel with its two buttons; OK leads on.
  wait_screen tutorial_welcome 0.05 10
  wait_screen tutorial_welcome 0.04 3 200x60+110+150
  click_ui 856 601
  # Choose the lot: the arrow points at the first lot. A click on another
  # lot is refused (nothing opens), one on the first leads on.
  wait_screen tutorial_lot 0.05 10
  lot_presses="$(log_count "Node was pressed Place")"
  click_ui 269 267
  sleep 1
  hold_screen tutorial_lot 0.05 2
  [ "$(log_count "Node was pressed Place")" = "$lot_presses" ] || fail "the press on another lot reached the level"
  click_ui 109 267
  wait_screen tutorial_build 0.06 10
  [ "$(log_count "Node was pressed Place1")" -gt 0 ] || fail "the press on the first lot did not reach the level"
  # The skip button asks first; its second press ends the tutorial.
  click_ui 656 601
  wait_screen tutorial_skip 0.05 10 200x60+110+150
  click_ui 656 601
  wait_screen tutorial_ended 0.06 10
  ask_to_close
  sleep 2
  click_ui 398 472
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after Yes"
  echo "the first level's tutorial showed where its hints say, refused a wrong lot, took the right one and ended when skipped"
  ;;
level)
  # The short goal, and money enough for workers as well as materials.
  short_goal_layout -e 's/"InitMoney" Value="[0-9.]*"/"InitMoney" Value="80000.000000"/'
  grep -q '"InitMoney" Value="80000' "$config" || fail "the money was not written into the level's configuration"
  write_profile '<bool Name="ShowTutorialOn" Value="false" /><bool Name="ShowTipsOn" Value="false" />'
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 263
  # Past the comic (its skip button shows once the mouse moves) to the level.
  wait_log "Loading screen done, opening scenes/Comics/episode1/ComicsScene.vscn" 100
  sleep 3
  xdotool mousemove 1242 1002
  sleep 1
  xdotool mousemove "$(( 898 * 5 / 4 ))" "$(( 728 * 4 / 3 ))"
  sleep 1
  xdotool click 1
  wait_log "Loading screen done, starting the level levels/level1/" 150
  wait_screen level_short_objectives 0.08 15
  click_ui 502 603
  # The HUD at the start: $80,000 and no income.
  wait_screen level_hud_start 0.05 5 66x21+0+0
  # The materials chip opens their page; its first offer is paid at once
  # ($67,500 left: the money's figures compared) and its 125 are delivered
  # beside the panel (the chip's 150 becomes 275).
  click_ui 75 630
  wait_screen level_materials_page 0.06 5 320x56+0+200
  click_ui 214 672
  wait_screen level_hud_materials 0.04 5 44x10+16+2
  wait_screen level_materials_delivered 0.04 15 26x12+17+204
  # The workers chip likewise: one worker for $50,000, 4/4 becomes 5/5.
  click_ui 75 714
  wait_screen level_workers_page 0.06 5 320x56+0+200
  click_ui 214 672
  wait_screen level_hud_workers 0.04 5 44x10+16+2
  wait_screen level_workers_delivered 0.04 15 26x12+17+232
  build_camping_on_the_owned_lot
  # The camping built, its income shows in the HUD and the goal is met.
  wait_screen level_completed 0.08 30
  wait_screen level_completed 0.05 5 66x21+0+0
  click_ui 502 595
  wait_log "Loading screen done, opening scenes/MapNewScene.vscn" 100
  wait_screen level_map 0.08 10
  close_window
  # A run under the sanitizers ends the game at the first fault.
  tr -d '\r' <"$game_log" | grep -qE "AddressSanitizer|runtime error" && fail "the game reported a memory fault"
  echo "the first level was played: materials and workers bought, a camping built on an owned lot raised the income, met the goal and went on to the map"
  ;;
loop)
  short_goal_layout
  # The first four levels passed as the level's end writes them, the fourth
  # with gold (the headquarters open), the first level chosen again.
  write_profile '<int Name="MaxUnlockedLevelIndex" Value="3" /><int Name="LevelIndex" Value="0" />
<string Name="LevelName" Value="level1" /><string Name="Scores" Value="3000;3000;3000;4000" />
<string Name="Ratings" Value="60;60;60;80" /><string Name="Ranks" Value="3;3;3;3" />
<string Name="Times" Value="600000;600000;600000;600000" /><bool Name="CanUpgradeHQ" Value="true" />
<int Name="FirstPassedLevelNum" Value="3" /><int Name="ShowTutorialLevel" Value="3" />
<bool Name="ShowTutorialOn" Value="false" /><bool Name="ShowTipsOn" Value="false" />'
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 263
  wait_log "Loading screen done, opening scenes/MapNewScene.vscn" 100
  wait_screen loop_map 0.08 10
  # The shop over the map: its own picture, far from the map's.
  click_ui 600 340
  wait_screen loop_shop 0.08 15
  if [ $update = 0 ]; then
    small_screenshot "$work/shop.png"
    awk "BEGIN { exit !($(rmse "$work/shop.png" "$references/loop_map.png") > 0.15) }" ||
      fail "the map shows through the shop"
  fi
  click_ui 128 736
  wait_screen loop_map 0.08 15
  click_ui 444 340
  wait_screen loop_headquarters 0.08 15
  click_ui 128 724
  wait_screen loop_map 0.08 15
  # The first level, played to its end as the level case plays it.
  click_ui 512 656
  wait_log "Loading screen done, starting the level levels/level1/" 150
  wait_screen level_short_objectives 0.08 15
  click_ui 502 603
  sleep 2
  build_camping_on_the_owned_lot
  wait_screen level_completed 0.08 30
  click_ui 502 595
  wait_screen loop_map 0.08 20
  close_window
  tr -d '\r' <"$game_log" | grep -qE "AddressSanitizer|runtime error" && fail "the game reported a memory fault"
  # The same pictures on both platforms: under Wine drawn by Direct3D 9.
  renderer="Using renderer: OpenGL"
  [ ${#runner[@]} -gt 0 ] && renderer="Using renderer: Direct3D 9.0"
  tr -d '\r' <"$game_log" | grep -qF "$renderer" || fail "the log does not say: $renderer"
  echo "the map, the shop, the headquarters and a level's end followed one another and went back to the map"
  ;;
credits)
  write_profile ""
  start_game
  wait_window
  wait_screen menu_player 0.09 20
  click_ui 846 559
  wait_screen credits 0.08 5
  # Past a whole roll the box holds text again: its picture varies (an
  # empty box is one flat colour, 0.011; a few lines of text, 0.05).
  if [ $update = 0 ]; then
    sleep 24
    rolled=0; spread=0
    for _ in $(seq 1 $((10 * patience))); do
      small_screenshot "$work/shot.png"
      spread="$(convert "$work/shot.png" -crop 182x147+69+47 +repage -colorspace gray -format '%[fx:standard_deviation]' info:)"
      awk "BEGIN { exit !($spread > 0.025) }" && { rolled=1; break; }
      sleep 0.3
    done
    [ $rolled = 1 ] || fail "the credits box stayed empty after the roll (spread $spread)"
  fi
  close_window
  echo "the credits rolled and, past their last line, rolled again"
  ;;
greeting)
  # W is the widest letter; 18 of them are more than the name field takes.
  write_profile "" WWWWWWWWWWWWWWWWWW
  start_game
  wait_window
  wait_screen menu_long_name 0.09 20
  wait_screen menu_long_name 0.04 5 118x52+4+84
  close_window
  echo "a name longer than the name field takes was greeted inside the bubble"
  ;;
nocontent)
  mkdir -p "$work/empty"
  content="$work/empty"
  start_game
  wait_window
  wait_log "Failed to initialize game"
  # The box holds the game until it is answered.
  sleep 1
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the message was answered"
  # The box has the keyboard (the game's window may still be there below).
  xdotool key Return
  wait_exit
  [ "$exit_code" = 1 ] || fail "exit code $exit_code, not 1"
  tr -d '\r' <"$game_log" | grep -qF "The first scene could not be loaded: scenes/LogosScene.vscn" ||
    fail "the log does not name what is missing"
  echo "without its content the game said why in a message box and ended with exit code 1"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
