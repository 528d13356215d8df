# Sourced by the window scripts: start_xvfb WORK starts a 640 x 480 x 24 Xvfb on a display it picks
# itself, waits until it accepts connections, and sets xvfb_pid and display (":N").
start_xvfb() {
  local work=$1
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
  display=:$(head -n1 "$work/display")
}
