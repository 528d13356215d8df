# Sourced by the window scripts. start_window_session makes a private folder (work) and starts
# Xvfb; at exit the demo (demo_pid, once the script has started it), Xvfb and the folder go.
start_window_session() {
  work=$(mktemp -d)
  trap end_window_session EXIT
  start_xvfb "$work"
}

end_window_session() {
  [ -n "${demo_pid:-}" ] && kill -9 "$demo_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# start_xvfb WORK [SIZE] starts an Xvfb of SIZE (default 640x480) at 24 bits on a display it picks
# itself, waits until it accepts connections, and sets xvfb_pid and display (":N"). -noreset:
# otherwise the server resets when its last client leaves and refuses a client that connects during
# the reset.
start_xvfb() {
  local work=$1 size=${2:-640x480}
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
  display=:$(head -n1 "$work/display")
}
