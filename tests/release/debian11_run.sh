#!/usr/bin/env bash
# The portable Linux demo in a bare Debian 11 system (debootstrap's minbase with only the X11 client
# libraries added), on an Xvfb it reaches over TCP: it links no SDL, libopenmpt or C++ runtime of
# the system, plays the letterboxed picture, ends on Escape with 0; with no sound device at all
# (the system has no sound library) its box says so and it ends non-zero.
#   debian11_run.sh path/to/velmora     needs root (or sudo) for chroot
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/xvfb.sh"
velmora=$1
for tool in Xvfb xdotool xwd xwininfo convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo
start_timeout=30
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
root=$work/root
end() {
  [ -n "${demo_pid:-}" ] && $sudo kill -9 "$demo_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  $sudo rm -rf "$work"
}
trap end EXIT
"$here/../../tools/linux/debian11.sh" bare "$root" || { echo "FAIL: no Debian 11 system"; exit 1; }
$sudo cp "$velmora" "$root/velmora"
start_xvfb "$work" 640x480 -listen tcp -ac
remote=127.0.0.1$display

echo "== what it links"
libraries=$($sudo chroot "$root" ldd /velmora 2>&1)
grep -q 'not found' <<<"$libraries" && fail "a library is missing: $(grep 'not found' <<<"$libraries")"
grep -Eiq 'sdl|openmpt|stdc\+\+|libgcc' <<<"$libraries" && fail "links a library it should hold: $libraries"
echo "$(grep -c '=>' <<<"$libraries") system libraries: $(sed -n 's/^\s*\(\S*\) =>.*/\1/p' <<<"$libraries" | tr '\n' ' ')"

shot() { DISPLAY=$display xwd -root -silent | convert xwd:- rgb:"$1"; }
brightest() { convert -size 640x480 -depth 8 rgb:"$1" -crop "640x$3+0+$2" +repage -format '%[fx:int(maxima*255)]' info:; }
has_window() { DISPLAY=$display xdotool search --name '^Velmora$' >/dev/null 2>&1; }
has_box() { xwininfo -display "$display" -name 'Velmora message' >/dev/null 2>&1; }
running() { kill -0 "$demo_pid" 2>/dev/null; }
wait_end() {
  local deadline=$((SECONDS + $1))
  while running && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if running; then code=running; else wait "$demo_pid"; code=$?; unset demo_pid; fi
}
# start [VARIABLE=VALUE...]: the demo in the system, on the Xvfb, its output in $work/out.
start() {
  $sudo chroot "$root" /usr/bin/env -i DISPLAY="$remote" "$@" /velmora >"$work/out" 2>&1 &
  demo_pid=$!
}

echo "== the letterboxed picture, Escape"
start SDL_AUDIODRIVER=dummy
deadline=$((SECONDS + start_timeout))
lit=0
while running && [ $SECONDS -lt $deadline ]; do
  if has_window; then
    shot "$work/shot"
    [ "$(brightest "$work/shot" 80 320)" -gt 0 ] && { lit=1; break; }
  fi
  sleep 0.1
done
[ $lit = 1 ] || fail "no picture within ${start_timeout} s: $(cat "$work/out")"
if [ $lit = 1 ]; then
  [ "$(brightest "$work/shot" 0 80)" = 0 ] && [ "$(brightest "$work/shot" 400 80)" = 0 ] ||
    fail "the bars above and below the picture are not black"
fi
DISPLAY=$display xdotool key Escape
wait_end "$start_timeout"
[ "$code" = 0 ] || fail "Escape ended it with $code, not 0: $(cat "$work/out")"

echo "== no sound device"
start
box=0
deadline=$((SECONDS + start_timeout))
while running && [ $SECONDS -lt $deadline ]; do
  has_box && { box=1; break; }
  sleep 0.05
done
if [ $box = 1 ]; then
  id=$(xwininfo -display "$display" -name 'Velmora message' | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  DISPLAY=$display xdotool windowfocus --sync "$id" key Return 2>/dev/null
else
  fail "no message box with no sound device"
fi
wait_end 10
[ "$code" != running ] && [ "$code" != 0 ] || fail "no sound device ended with $code, not an error"
grep -q "sound system did not start" "$work/out" || fail "no line saying why: $(cat "$work/out")"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: in bare Debian 11 it links only system libraries, plays letterboxed, exits 0 on Escape; with no sound device its box says why and it exits $code"
