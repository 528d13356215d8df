#!/usr/bin/env bash
# The Windows build draws the same frames and plays the same sound as Linux: demo_sums built for
# each runs the whole demo at 60 fps, on Linux at the best kernel level, under Wine at every level
# (scalar, SSE2, the best); each Windows output (the golden frames' CRC32s, the checksum of every
# picture, the soundtrack's) must be Linux's line for line, and the soundtracks byte for byte.
# Differences are listed line by line.
#   same_frames_and_sound.sh path/to/demo_sums path/to/demo_sums.exe   WINEPREFIX names a prefix
set -uo pipefail
linux=$1
windows=$2
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
levels="scalar sse2 auto"

# All at once: they share nothing but the machine. No window is needed: without a display Wine
# says so on standard error, which is not compared.
"$linux" "$work/linux.raw" >"$work/linux.txt" 2>"$work/linux.err" &
pids=$!
for level in $levels; do
  sound=
  [ "$level" = auto ] && sound=$(winepath -w "$work/windows.raw" 2>/dev/null)
  env -u DISPLAY WINEDEBUG=-all wine "$windows" --kernels "$level" $sound \
    >"$work/windows-$level.crlf" 2>"$work/windows-$level.err" &
  pids="$pids $!"
done
wait $pids

# A run that did not reach its end prints no checksum line.
finished() {
  grep -q '^whole demo:' "$2" && return 0
  cat "$3"
  echo "FAIL: the $1 run did not finish"
  exit 1
}
finished Linux "$work/linux.txt" "$work/linux.err"
failures=0
for level in $levels; do
  tr -d '\r' <"$work/windows-$level.crlf" >"$work/windows-$level.txt"
  finished "Windows ($level kernels)" "$work/windows-$level.txt" "$work/windows-$level.err"
  if ! diff -q "$work/linux.txt" "$work/windows-$level.txt" >/dev/null; then
    echo "FAIL: with $level kernels the Windows build's output differs from Linux's (< Linux, > Windows):"
    diff "$work/linux.txt" "$work/windows-$level.txt" | grep '^[<>]'
    failures=$((failures + 1))
  fi
done
if ! cmp "$work/linux.raw" "$work/windows.raw"; then
  echo "FAIL: the soundtracks differ"
  failures=$((failures + 1))
fi
grep -q DIFFERS "$work/linux.txt" && echo "note: on Linux too, golden frames differ from the kept CRCs"
[ $failures -gt 0 ] && exit 1
cat "$work/linux.txt"
echo "ok: at every kernel level the Windows build's frames are Linux's, and its soundtrack" \
  "($(stat -c %s "$work/windows.raw") bytes) too"
