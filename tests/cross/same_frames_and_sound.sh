#!/usr/bin/env bash
# Builds for other processors and compilers draw the same frames and play the same sound as the
# x86-64 GCC build: each build's demo_sums runs the whole demo at 60 fps at each kernel level
# given, and its output (the golden frames' CRC32s, the checksum of every picture, the
# soundtrack's) must be the reference's line for line; its soundtrack, written at its first level,
# must be the reference's byte for byte. Differences are listed line by line.
#   same_frames_and_sound.sh REFERENCE_DEMO_SUMS 'NAME|LEVELS|COMMAND' ...
#     LEVELS: kernel levels (scalar, sse2, auto) separated by spaces; COMMAND runs that build's
#     demo_sums (under qemu, say) and is split on spaces
set -uo pipefail
reference=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}

# run OUT COMMAND...: one run, its output in OUT.txt and OUT.err, at most $jobs runs at a time.
run() {
  local out=$1
  shift
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  "$@" >"$out.txt" 2>"$out.err" &
}

run "$work/reference" "$reference" "$work/reference.raw"
builds=()
n=0
for build in "$@"; do
  IFS='|' read -r name levels command <<<"$build"
  builds+=("$name|$levels")
  first=1
  for level in $levels; do
    sound=
    [ $first -eq 1 ] && sound=$work/$n.raw
    # shellcheck disable=SC2086  # the command is words on purpose
    run "$work/$n-$level" $command --kernels "$level" $sound
    first=0
  done
  n=$((n + 1))
done
wait

# A run that did not reach its end prints no checksum line.
finished() {
  grep -q '^whole demo:' "$2.txt" && return 0
  tail -5 "$2.err"
  echo "FAIL: the $1 run did not finish"
  return 1
}
failures=0
finished "reference" "$work/reference" || exit 1
n=0
for build in "${builds[@]}"; do
  IFS='|' read -r name levels <<<"$build"
  before=$failures
  for level in $levels; do
    out=$work/$n-$level
    if ! finished "$name ($level kernels)" "$out"; then
      failures=$((failures + 1))
    elif ! diff -q "$work/reference.txt" "$out.txt" >/dev/null; then
      echo "FAIL: with $level kernels the $name build's output differs (< reference, > $name):"
      diff "$work/reference.txt" "$out.txt" | grep '^[<>]'
      failures=$((failures + 1))
    fi
  done
  if [ -f "$work/$n.raw" ] && ! cmp "$work/reference.raw" "$work/$n.raw"; then
    echo "FAIL: the $name build's soundtrack differs"
    failures=$((failures + 1))
  fi
  [ $failures -eq "$before" ] && echo "ok: $name, kernel levels $levels: the same frames and soundtrack"
  n=$((n + 1))
done
grep -q DIFFERS "$work/reference.txt" && echo "note: in the reference too, golden frames differ from the kept CRCs"
[ $failures -gt 0 ] && exit 1
tail -2 "$work/reference.txt"
exit 0
