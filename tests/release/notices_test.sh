#!/usr/bin/env bash
# notices.py over small link maps of this machine's own libraries: a library it knows gets its
# section with the Debian package's licence text; one it does not know fails the run, named, and so
# does a library of our own builds in a folder not named as one; a file that is no map fails too.
#   notices_test.sh path/to/notices.py
set -uo pipefail
notices=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
runtime=$(g++ -print-file-name=libstdc++.a)
gcc_runtime=$(g++ -print-file-name=libgcc.a)

# GNU ld's map names each archive member it took at the start of a line.
cat >"$work/known.map" <<MAP
Archive member included to satisfy reference by file (symbol)

libvelmora_app.a(demo.cpp.o)  CMakeFiles/velmora.dir/main.cpp.o (runDemo())
$runtime(ios_init.o)
                              libvelmora_app.a(demo.cpp.o) (std::ios_base::Init::Init())
$gcc_runtime(_muldi3.o)
MAP
if ! "$notices" "$work/known.txt" --map "$work/known.map" --title "a test" 2>"$work/err"; then
  fail "a map of known libraries failed: $(cat "$work/err")"
else
  grep -q '^- GCC runtime libraries (libgcc, libstdc++): GPL-3.0-or-later WITH GCC-exception-3.1$' "$work/known.txt" ||
    fail "no line for the GCC runtime"
  grep -q '^Linked from: libgcc.a, libstdc++.a$' "$work/known.txt" || fail "not the files linked"
  grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$work/known.txt" || fail "no text of the runtime's exception"
  grep -q '^- Comfortaa' "$work/known.txt" && grep -q 'SIL OPEN FONT LICENSE' "$work/known.txt" ||
    fail "no notice for the glyph sheet's font"
  grep -q 'libvelmora_app' "$work/known.txt" && fail "our own library is listed as a third party's"
fi

# wasm-ld's trace has the same form; a library of a package with no notice fails the run.
png=$(gcc -print-file-name=libpng16.a)
[ -f "$png" ] || png=$(gcc -print-file-name=libz.a)
printf '%s\n' "CMakeFiles/velmora.dir/main.cpp.o" "$runtime(ios_init.o)" "$png(png.o)" >"$work/unknown.trace"
if "$notices" "$work/unknown.txt" --map "$work/unknown.trace" --title "a test" 2>"$work/err"; then
  fail "a library without a notice passed"
fi
grep -qF "no notice for $png" "$work/err" || fail "the failure does not name $png: $(cat "$work/err")"
[ -e "$work/unknown.txt" ] && fail "notices were written though one is missing"

# Our own builds of SDL2 sit in a cache folder, wherever that is (here under the temporary folder):
# named as ours, it gets the Debian package's text; not named, it is a library without a notice.
printf '%s\n' "$work/cache/sdl2/lib/libSDL2.a(SDL.c.o)" >"$work/ours.map"
if ! "$notices" "$work/ours.txt" --map "$work/ours.map" --libraries "$work/cache/sdl2" --title "a test" 2>"$work/err"; then
  fail "our SDL2 build failed: $(cat "$work/err")"
else
  grep -q '^- SDL2: Zlib' "$work/ours.txt" && grep -q 'Text: the copyright file of the Debian package libsdl2-2.0-0' "$work/ours.txt" ||
    fail "no SDL2 section for our build of it"
fi
"$notices" "$work/unnamed.txt" --map "$work/ours.map" --title "a test" 2>/dev/null &&
  fail "an SDL2 in a folder not named as ours passed"

echo "not a map" >"$work/nothing.map"
"$notices" "$work/nothing.txt" --map "$work/nothing.map" --title "a test" 2>/dev/null &&
  fail "a file naming no library passed"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: known libraries get their notices, an unknown one fails the run by name"
