#!/usr/bin/env bash
# velmora.exe in a real window under Wine on Xvfb, driven with xdotool and seen through xwd: the
# letterboxed picture, P holding it, Escape ending the run with exit code 0, also while P is down;
# with no sound output a message box that says why, and with no display a line that does, each
# ending non-zero; the picture enlarged pixel by pixel on 1920 x 1080 and 1024 x 768 displays.
#   wine_window.sh path/to/velmora.exe     WINEPREFIX names a prefix (tools/windows/wine-prefix.sh)
set -uo pipefail
. "$(dirname "$0")/../support/xvfb.sh"
exe=$1
conf=$(cd "$(dirname "$0")/../../tools/windows" && pwd)
for tool in Xvfb xdotool xwd convert wine; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
export WINEDEBUG=-all
unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_AUDIODRIVER

# Generous: CI machines are slow and Wine's start slower still; every wait polls.
start_timeout=60
change_timeout=15

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A Wine server that outlives its programs keeps the display size they had, for the next program
# of the prefix: each display below starts after the server of the one before has gone.
wineserver -w
start_window_session

# The display's size; the first checks run on 640 x 480.
width=640
height=480
# The whole screen as raw RGB bytes, width x height x 3.
shot() { DISPLAY=$display xwd -root -silent | convert xwd:- rgb:"$1"; }
# The largest channel value in rows top..top+rows-1 of a shot: 0 when they are all black.
brightest() {
  convert -size "${width}x$height" -depth 8 rgb:"$1" -crop "${width}x$3+0+$2" +repage \
    -format '%[fx:int(maxima*255)]' info:
}
# The smallest over those rows of each pixel's largest channel: above 0 when no pixel is black.
dimmest() {
  convert -size "${width}x$height" -depth 8 rgb:"$1" -crop "${width}x$3+0+$2" +repage -separate \
    -evaluate-sequence max -format '%[fx:int(minima*255)]' info:
}
# True once the screen differs from the shot $1, within the change timeout.
moves_from() {
  local deadline=$((SECONDS + change_timeout))
  while [ $SECONDS -lt $deadline ]; do
    shot "$work/next" && ! cmp -s "$1" "$work/next" && return 0
    sleep 0.05
  done
  return 1
}
has_window() { DISPLAY=$display xdotool search --name '^Velmora$' >/dev/null 2>&1; }
running() { kill -0 "$demo_pid" 2>/dev/null; }
# Waits up to $1 seconds for the demo to end; sets code to its exit code, or to "running".
wait_end() {
  local deadline=$((SECONDS + $1))
  while running && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if running; then code=running; else wait "$demo_pid"; code=$?; unset demo_pid; fi
}
# start ALSA-CONFIG [environment...]: velmora.exe on the test's display, its output in $work/out.
start() {
  local alsa=$1
  shift
  env DISPLAY="$display" ALSA_CONFIG_PATH="$conf/$alsa" "$@" wine "$exe" >"$work/out" 2>&1 &
  demo_pid=$!
}

# start_until_lit: velmora.exe with sound, until its window shows a lit picture ($work/first). The
# opening fades in from black: its stripes cover every row by the end of its first seconds.
start_until_lit() {
  start alsa-null.conf
  local deadline=$((SECONDS + start_timeout)) lit=0
  until has_window || ! running || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
  has_window || { cat "$work/out"; echo "FAIL: no window named Velmora"; exit 1; }
  while [ $SECONDS -lt $deadline ] && running; do
    shot "$work/first" && [ "$(dimmest "$work/first" 80 320)" -gt 0 ] && { lit=1; break; }
    sleep 0.1
  done
  [ $lit = 1 ] || { cat "$work/out"; echo "FAIL: no picture lit in rows 80-399"; exit 1; }
}

echo "== the letterboxed picture, P held, Escape"
start_until_lit
convert -size 640x480 -depth 8 rgb:"$work/first" "${WINDOW_SHOT:-$work/first.png}"
[ "$(brightest "$work/first" 0 80)" = 0 ] || fail "rows above the picture are not black"
[ "$(brightest "$work/first" 400 80)" = 0 ] || fail "rows below the picture are not black"

moves_from "$work/first" || fail "the picture does not move"

# Held past the auto-repeat delay, P keeps the picture still. A frame already being drawn at the
# press may still arrive: wait until the picture has stayed the same over half a second of looks.
DISPLAY=$display xdotool keydown p
pressed=$SECONDS
shot "$work/held"
still_since=$(date +%s%N)
deadline=$((SECONDS + change_timeout))
still=0
while [ $SECONDS -lt $deadline ]; do
  shot "$work/now"
  if ! cmp -s "$work/held" "$work/now"; then
    mv "$work/now" "$work/held"
    still_since=$(date +%s%N)
  elif [ $(($(date +%s%N) - still_since)) -ge 500000000 ]; then
    still=1
    break
  fi
  sleep 0.05
done
[ $still = 1 ] || fail "the picture did not stop while P was held"
sleep 1.5
shot "$work/still"
cmp -s "$work/held" "$work/still" || fail "the picture moved while P was held ($((SECONDS - pressed)) s)"
DISPLAY=$display xdotool keyup p
moves_from "$work/still" || fail "the picture did not move again after P was released"

DISPLAY=$display xdotool key Escape
wait_end "$start_timeout"
[ "$code" = 0 ] || { cat "$work/out"; fail "Escape ended the demo with $code, not 0"; }

echo "== Escape while P holds the picture"
# Past the lead-in, where Escape would end the run before the frame loop began.
start_until_lit
DISPLAY=$display xdotool keydown p
sleep 0.5
DISPLAY=$display xdotool key Escape
wait_end "$change_timeout"
DISPLAY=$display xdotool keyup p
[ "$code" = 0 ] || { cat "$work/out"; fail "Escape with P down ended the demo with $code, not 0"; }
if [ "$code" = running ]; then
  kill -9 "$demo_pid"
  wait "$demo_pid" 2>/dev/null
  unset demo_pid
fi

# On displays of other sizes the picture alone fills what it can, the rest black: rows top..top+rows-1
# at full width, every display pixel the picture pixel under its centre. The check samples the
# picture back at those centres and enlarges it again: equal only when it was enlarged pixel by
# pixel (at 1920 x 1080, 3 x 3 blocks).
picture_on() {
  local size=$1 top=$2 rows=$3
  echo "== the picture on a $size display"
  wineserver -w
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  start_xvfb "$work" "$size"
  width=${size%x*}
  height=${size#*x}
  start alsa-null.conf
  local deadline=$((SECONDS + start_timeout)) lit=0 varied=0
  while [ $SECONDS -lt $deadline ] && running; do
    shot "$work/big" && [ "$(dimmest "$work/big" "$top" "$rows")" -gt 0 ] && { lit=1; break; }
    sleep 0.1
  done
  [ $lit = 1 ] || fail "$size: no picture lit in rows $top-$((top + rows - 1))"
  [ "$(brightest "$work/big" 0 "$top")" = 0 ] || fail "$size: rows above the picture are not black"
  [ "$(brightest "$work/big" $((top + rows)) $((height - top - rows)))" = 0 ] ||
    fail "$size: rows below the picture are not black"
  # Once the tunnel's dots are up the picture varies along its columns as well as its rows.
  while [ $lit = 1 ] && [ $SECONDS -lt $deadline ] && running; do
    shot "$work/big"
    convert -size "${width}x$height" -depth 8 rgb:"$work/big" -crop "${width}x$rows+0+$top" +repage \
      -sample 640x320! rgb:"$work/picture"
    convert -size 640x320 -depth 8 rgb:"$work/picture" -scale 1x320! -scale 640x320! rgb:"$work/rows"
    cmp -s "$work/picture" "$work/rows" || { varied=1; break; }
    sleep 0.1
  done
  [ $lit = 0 ] || [ $varied = 1 ] || fail "$size: the picture never varied along its columns"
  if [ $varied = 1 ]; then
    convert -size "${width}x$height" -depth 8 rgb:"$work/big" -crop "${width}x$rows+0+$top" +repage \
      rgb:"$work/area"
    convert -size 640x320 -depth 8 rgb:"$work/picture" -sample "${width}x$rows!" rgb:"$work/enlarged"
    cmp -s "$work/area" "$work/enlarged" || fail "$size: the picture is not enlarged pixel by pixel"
  fi
  DISPLAY=$display xdotool key Escape
  wait_end "$start_timeout"
  [ "$code" = 0 ] || { cat "$work/out"; fail "$size: Escape ended the demo with $code, not 0"; }
  # Still running, it would keep the Wine server, and so its display, for the next run.
  if [ "$code" = running ]; then kill -9 "$demo_pid"; wait "$demo_pid" 2>/dev/null; unset demo_pid; fi
  width=640
  height=480
}
echo "== no sound output at all"
# The reason is told in the box, where a viewer who started it from Explorer looks, and the
# demo's own window never opens; dismissing the box ends the run with an error.
start alsa-none.conf
window_seen=0
box=
deadline=$((SECONDS + start_timeout))
while running && [ -z "$box" ] && [ $SECONDS -lt $deadline ]; do
  has_window && window_seen=1
  box=$(DISPLAY=$display xdotool search --name '^Velmora message$' 2>/dev/null | head -1)
  sleep 0.05
done
if [ -z "$box" ]; then
  fail "no message box with no sound output"
else
  sleep 0.5
  running || fail "the demo ended with its box still up"
  DISPLAY=$display xdotool windowfocus --sync "$box" key Return 2>/dev/null
fi
wait_end "$change_timeout"
[ "$code" != running ] || fail "still running with no sound output"
[ "$code" != running ] && [ "$code" != 0 ] || fail "no sound output ended with $code, not an error"
[ $window_seen = 0 ] || fail "a window opened with no sound output"
grep -q "sound" "$work/out" || fail "no line saying why: $(cat "$work/out")"

echo "== no display"
env -u DISPLAY ALSA_CONFIG_PATH="$conf/alsa-null.conf" wine "$exe" >"$work/out" 2>&1 &
demo_pid=$!
wait_end "$start_timeout"
[ "$code" != running ] && [ "$code" != 0 ] || fail "no display ended with $code, not an error"
# The C library writes text lines with a carriage return.
tr -d "\r" <"$work/out" | grep -qx "screen.open() failed" || fail "no screen message: $(cat "$work/out")"

picture_on 1920x1080 60 960
picture_on 1024x768 128 512
# And the next Wine program finds no server holding this display's size.
wineserver -w

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: letterboxed picture, P holds it, Escape exits 0 (P down or not); no sound (in a box) and no display exit non-zero and say why; the picture enlarged pixel by pixel at 1920 x 1080 and 1024 x 768"
