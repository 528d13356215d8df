#!/usr/bin/env bash
# The TSan stage's report check on logs cut from real reports: a race between two of libavcodec's
# threads is excused; one with our code on either side, or any other kind of report, fails.
set -uo pipefail
check=$(dirname "$0")/check_reports.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# access "Write" frame-module... : one access block whose frames lie in the given modules.
access() {
  local header=$1
  shift
  echo "  $header of size 8 at 0x7ba000014000 by thread T1 (mutexes: write M173):"
  local n=0 module
  for module in "$@"; do
    echo "    #$n memset ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:799 ($module+0x5cbc4)"
    n=$((n + 1))
  done
  echo
}
race() {
  echo "=================="
  echo "WARNING: ThreadSanitizer: data race (pid=24728)"
  access "$1" libtsan.so.2 libtsan.so.2 "$2"
  access "Previous write" libtsan.so.2 "$3"
  echo "  Location is heap block of size 15504 at 0x7ba000014000 allocated by main thread:"
  echo "    #0 posix_memalign tsan_interceptors_posix.cpp:839 (libtsan.so.2+0x3ef28)"
  echo "    #1 videoOpen(VideoWriter*) capture/video_writer.cpp:136 (capture_tests+0x91df9)"
  echo
  echo "SUMMARY: ThreadSanitizer: data race (/lib/x86_64-linux-gnu/libavcodec.so.59+0x30250b)"
  echo "=================="
}

failures=0
expect() {  # expect status description log-contents...
  local status=$1 what=$2
  shift 2
  rm -rf "$work/logs"
  mkdir -p "$work/logs"
  local i=0 contents
  for contents in "$@"; do
    printf '%s\n' "$contents" >"$work/logs/tsan.$((100 + i))"
    i=$((i + 1))
  done
  "$check" "$work/logs" >"$work/out" 2>&1
  local got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL: $what: exit $got, expected $status"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}

inside=$(race "Write" libavcodec.so.59 libavcodec.so.59)
ours_first=$(race "Write" capture_tests libavcodec.so.59)
ours_second=$(race "Read" libavcodec.so.59 velmora-capture)
other=$(printf '%s\n' "WARNING: ThreadSanitizer: lock-order-inversion (potential deadlock) (pid=1)" \
  "    #0 pthread_mutex_lock (libtsan.so.2+0x1)" "    #1 <null> (libavcodec.so.59+0x2)" \
  "SUMMARY: ThreadSanitizer: lock-order-inversion (potential deadlock)")

expect 0 "no logs"
expect 0 "a race inside libavcodec" "$inside" "$inside"
expect 1 "our code, then libavcodec" "$inside" "$ours_first"
expect 1 "libavcodec, then our code" "$ours_second"
expect 1 "not a data race" "$other"
[ "$failures" -eq 0 ] && echo "ok"
exit $((failures > 0))
