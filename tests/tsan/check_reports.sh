#!/usr/bin/env bash
# Reads the ThreadSanitizer logs in a folder (log_path=DIR/tsan) and fails on any report that
# tests/tsan/excused_races.txt does not excuse. Not a suppression file, on purpose: a suppression
# drops a report when any frame of either stack matches it, so one naming libavcodec would also hide
# a race between our code and the encoder. Here a race is excused only when the first frame past
# the sanitizer's own interceptors lies in an excused library in both of its accesses.
#   check_reports.sh log-folder
set -euo pipefail
logs=$1
excused=$(dirname "$0")/excused_races.txt
shopt -s nullglob
files=("$logs"/tsan*)
[ ${#files[@]} -eq 0 ] && { echo "ThreadSanitizer: no reports"; exit 0; }

awk -v excusedFile="$excused" '
  BEGIN {
    while ((getline line < excusedFile) > 0) if (line !~ /^#/ && line != "") excused[line] = 1
  }
  function moduleOf(frame,   m) {
    if (match(frame, /\(([^ ()]+)\+0x[0-9a-f]+\)$/) == 0) return ""
    m = substr(frame, RSTART + 1, RLENGTH - 2)
    sub(/\+0x[0-9a-f]+$/, "", m)
    return m
  }
  function isExcused(module,   e) {
    for (e in excused) if (index(module, e) == 1) return 1
    return 0
  }
  function finish() {
    if (report == "") return
    if (!(isRace && accesses == 2 && inside == 2)) { print report; failed++ } else skipped++
    report = ""
  }
  /^WARNING: ThreadSanitizer:/ {
    finish()
    report = $0 "\n"; isRace = ($0 ~ /: data race/); accesses = 0; inside = 0; reading = 0
    next
  }
  report == "" { next }
  { report = report $0 "\n" }
  /^SUMMARY: ThreadSanitizer:/ { finish(); next }
  /^  (Previous )?([Aa]tomic )?([Rr]ead|[Ww]rite) of size / { accesses++; reading = 1; next }
  reading && /^    #[0-9]+ / {
    module = moduleOf($0)
    if (module ~ /^libtsan\.so/) next
    inside += isExcused(module)
    reading = 0
    next
  }
  /^$/ { reading = 0 }
  END {
    finish()
    printf "ThreadSanitizer: %d report(s), %d race(s) excused (both sides in an excused library)\n",
           failed, skipped
    exit failed > 0 ? 1 : 0
  }
' "${files[@]}"
