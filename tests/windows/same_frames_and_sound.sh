#!/usr/bin/env bash
# The Windows build draws the same frames and plays the same sound as Linux: demo_sums built for
# each runs the whole demo at 60 fps (the Windows one under Wine), and their outputs (the golden
# frames' CRC32s, the checksum of every picture, the soundtrack's) and soundtracks must match
# byte for byte. Differences are listed line by line.
#   same_frames_and_sound.sh path/to/demo_sums path/to/demo_sums.exe   WINEPREFIX names a prefix
set -uo pipefail
linux=$1
windows=$2
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both at once: they share nothing but the machine.
"$linux" "$work/linux.raw" >"$work/linux.txt" 2>"$work/linux.err" &
linux_pid=$!
# No window is needed: without a display Wine says so on standard error, which is not compared.
env -u DISPLAY WINEDEBUG=-all wine "$windows" "$(winepath -w "$work/windows.raw" 2>/dev/null)" \
  >"$work/windows.crlf" 2>"$work/windows.err"
windows_status=$?
wait "$linux_pid"
linux_status=$?
tr -d '\r' <"$work/windows.crlf" >"$work/windows.txt"

failures=0
if ! grep -q '^whole demo:' "$work/linux.txt"; then
  cat "$work/linux.err"
  echo "FAIL: the Linux run did not finish (exit $linux_status)"
  exit 1
fi
[ "$linux_status" = 0 ] || echo "note: on Linux too, some golden frames differ from the kept CRCs"
if ! grep -q '^whole demo:' "$work/windows.txt"; then
  cat "$work/windows.err"
  echo "FAIL: the Windows run did not finish (exit $windows_status)"
  exit 1
fi

if ! diff -q "$work/linux.txt" "$work/windows.txt" >/dev/null; then
  echo "FAIL: the Windows build's output differs from Linux's (< Linux, > Windows):"
  diff "$work/linux.txt" "$work/windows.txt" | grep '^[<>]'
  failures=$((failures + 1))
fi
if ! cmp "$work/linux.raw" "$work/windows.raw"; then
  echo "FAIL: the soundtracks differ"
  failures=$((failures + 1))
fi
if [ $failures -gt 0 ]; then
  exit 1
fi
cat "$work/windows.txt"
echo "ok: the Windows build's frames and soundtrack ($(stat -c %s "$work/windows.raw") bytes) are Linux's"
