#!/usr/bin/env bash
# The real-time demo in a real window under Xvfb, in a ThreadSanitizer build: a few seconds of the
# picture, P held and released, then Escape. Passes when the demo exits 0 and the sanitizer has
# reported nothing but what tests/tsan/excused_races.txt excuses.
#   tsan_window.sh path/to/velmora
set -uo pipefail
. "$(dirname "$0")/../support/xvfb.sh"
demo=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done

start_window_session
export DISPLAY=$display
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The sanitizer's own exit code stays out of the demo's: the reports are checked on their own.
SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=0 exitcode=0 log_path=$work/tsan" \
  "$demo" >"$work/out" 2>&1 &
demo_pid=$!

# The lead-in is two seconds; keys go to the demo's window once it exists. SDL may make the window
# twice (the first one goes when the renderer needs another visual), so a second look could fall
# between the two: the first success counts.
found=
for _ in $(seq 150); do
  xdotool search --name '^Velmora$' >/dev/null 2>&1 && { found=1; break; }
  sleep 0.2
done
[ -n "$found" ] || { echo "FAIL: no demo window"; exit 1; }
sleep 4
xdotool keydown p; sleep 1; xdotool keyup p
sleep 1
xdotool key p; sleep 0.5; xdotool key p
sleep 1
kill -0 "$demo_pid" 2>/dev/null || { cat "$work/out"; echo "FAIL: the demo ended before Escape"; exit 1; }
xdotool key Escape

status=timeout
for _ in $(seq 300); do
  if ! kill -0 "$demo_pid" 2>/dev/null; then
    wait "$demo_pid"
    status=$?
    break
  fi
  sleep 0.1
done
demo_pid_done=$demo_pid
unset demo_pid
[ "$status" = timeout ] && kill -9 "$demo_pid_done" 2>/dev/null

cat "$work/out"
if ! "$(dirname "$0")/../tsan/check_reports.sh" "$work"; then
  echo "FAIL: ThreadSanitizer reported (exit $status)"
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "FAIL: the demo ended with $status"
  exit 1
fi
echo "ok: exit 0, nothing ThreadSanitizer reported fails the check"
