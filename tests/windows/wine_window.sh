#!/usr/bin/env bash
# velmora.exe in a real window under Wine on Xvfb, driven with xdotool and seen through xwd: the
# letterboxed picture, P holding it, Escape ending the run with exit code 0, also while P is down;
# with no sound output, and with no display, a non-zero exit that says why.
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

start_window_session

# The whole screen as raw RGB bytes, 640 x 480 x 3.
shot() { DISPLAY=$display xwd -root -silent | convert xwd:- rgb:"$1"; }
# The largest channel value in rows top..top+height-1 of a shot: 0 when they are all black.
brightest() { convert -size 640x480 -depth 8 rgb:"$1" -crop "640x$3+0+$2" +repage -format '%[fx:int(maxima*255)]' info:; }
# The smallest over those rows of each pixel's largest channel: above 0 when no pixel is black.
dimmest() {
  convert -size 640x480 -depth 8 rgb:"$1" -crop "640x$3+0+$2" +repage -separate \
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

echo "== the letterboxed picture, P held, Escape"
start alsa-null.conf
deadline=$((SECONDS + start_timeout))
until has_window || ! running || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
has_window || { cat "$work/out"; echo "FAIL: no window named Velmora"; exit 1; }
# The opening fades in from black: its stripes cover every row by the end of its first seconds.
lit=0
while [ $SECONDS -lt $deadline ] && running; do
  shot "$work/first" && [ "$(dimmest "$work/first" 80 320)" -gt 0 ] && { lit=1; break; }
  sleep 0.1
done
[ $lit = 1 ] || { cat "$work/out"; echo "FAIL: no picture lit in rows 80-399"; exit 1; }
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
start alsa-null.conf
deadline=$((SECONDS + start_timeout))
until has_window || ! running || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
has_window || { cat "$work/out"; echo "FAIL: no window named Velmora"; exit 1; }
# Past the lead-in, where Escape would end the run before the frame loop began.
lit=0
while [ $SECONDS -lt $deadline ] && running; do
  shot "$work/first" && [ "$(dimmest "$work/first" 80 320)" -gt 0 ] && { lit=1; break; }
  sleep 0.1
done
[ $lit = 1 ] || { cat "$work/out"; echo "FAIL: no picture lit in rows 80-399"; exit 1; }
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

echo "== no sound output at all"
start alsa-none.conf
window_seen=0
deadline=$((SECONDS + start_timeout))
while running && [ $SECONDS -lt $deadline ]; do
  has_window && window_seen=1
  sleep 0.05
done
wait_end 0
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

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: letterboxed picture, P holds it, Escape exits 0 (P down or not); no sound and no display exit non-zero and say why"
