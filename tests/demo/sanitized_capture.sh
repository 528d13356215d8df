#!/usr/bin/env bash
# A whole run of the capture tool in the sanitizer build, for CI: passes when the tool exits 0,
# the sanitizers reported nothing, and (with --png) every frame of the demo was written.
#   sanitized_capture.sh velmora-capture scratch-dir expected-frames|- capture-arguments...
set -uo pipefail
tool=$1 scratch=$2 expected=$3
shift 3
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

args=()
for a in "$@"; do args+=("${a//@SCRATCH@/$scratch}"); done
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$tool" "${args[@]}" 2>"$scratch/stderr"
status=$?
cat "$scratch/stderr"
if grep -q -E 'runtime error|AddressSanitizer|LeakSanitizer' "$scratch/stderr"; then
  echo "FAIL: a sanitizer reported"
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "FAIL: velmora-capture ended with $status"
  exit 1
fi
if [ "$expected" != - ]; then
  written=$(find "$scratch/frames" -name 'frame-*.png' | wc -l)
  if [ "$written" != "$expected" ]; then
    echo "FAIL: $written frames written, $expected expected"
    exit 1
  fi
fi
echo "ok"
