#!/usr/bin/env bash
# Sets up a Debian machine (installs what is missing), builds, then plays the demo or runs the tests.
#   ./build.sh play   build and play the demo (on a machine with no display it says so)
#   ./build.sh test   build and run the whole test suite: optimised, then under ASan + UBSan, then
#                     the tests with threads under ThreadSanitizer, then the builds for other
#                     processors and compilers, then the Windows build under Wine, then the web
#                     build's checks (its frames under node, its page in headless chromium)
#   ./build.sh windows   build dist/windows/velmora.exe
#   ./build.sh web       build the demo for web browsers into dist/web/
#   ./build.sh test-web  the web build's checks alone (they compare its frames with build/'s)
#   ./build.sh test-cross  the other processors' and compilers' checks alone (against build/'s)
#   ./build.sh serve-web [PORT]  build dist/web/ and serve it on 127.0.0.1 (default port 8000)
set -euo pipefail
cd "$(dirname "$0")"

jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}

# install_packages [LIST]: the packages of LIST (default tools/debian-packages.txt) that are missing.
install_packages() {
  local missing=() p
  for p in $(grep -v '^#' "${1:-tools/debian-packages.txt}"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  local dir=$1
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
}

# Windows: velmora.exe cross-compiled with mingw-w64 over SDL2 and libopenmpt, which are built from
# Debian's source packages once per version into a cache outside the checkout; then its checks
# under Wine: what the file holds, the real window, and frames and sound against Linux's.
windows_build() {
  install_packages tools/windows/debian-packages.txt
  local prefixes
  prefixes=$(tools/windows/build-libraries.sh "$jobs")
  # The demo and its check program only: the capture tool, the tools and the benchmarks need
  # libraries that are not built for Windows.
  configure_and_build build-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/windows/mingw-toolchain.cmake" -DVELMORA_MINGW_PREFIXES="$prefixes" \
    -DVELMORA_CAPTURE=OFF -DVELMORA_TOOLS=OFF -DVELMORA_BENCH=OFF
  mkdir -p dist/windows
  x86_64-w64-mingw32-strip -o dist/windows/velmora.exe build-windows/velmora.exe
  echo "wrote dist/windows/velmora.exe"
}

windows_test() {
  windows_build
  local prefix
  prefix=$(tools/windows/wine-prefix.sh)
  tests/windows/executable.sh dist/windows/velmora.exe
  WINEPREFIX=$prefix tests/windows/wine_window.sh dist/windows/velmora.exe
  cmake --build build -j "$jobs" --target demo_sums
  WINEPREFIX=$prefix tests/windows/same_frames_and_sound.sh build/tests/demo/demo_sums \
    build-windows/tests/demo/demo_sums.exe
}

# Other processors and compilers: demo_sums alone (no SDL2, no test framework) for 64-bit ARM, run
# under qemu-aarch64, and for 32-bit x86, both over a libopenmpt built for them once into a cache
# from Debian's source package; for x86-64 with AVX2 and FMA enabled throughout (-march=x86-64-v3);
# and with clang. Each must give build/'s frames and sound at every kernel level it has; no library
# of ours may hold a fused multiply-add; a build doing its maths on the x87 unit must be refused.
cross_test() {
  install_packages tools/cross/debian-packages.txt
  local only=(-DCMAKE_BUILD_TYPE=Release -DVELMORA_PLAYER=OFF -DVELMORA_CAPTURE=OFF
    -DVELMORA_TOOLS=OFF -DVELMORA_BENCH=OFF)
  local triple prefix failed=0
  for triple in aarch64-linux-gnu i686-linux-gnu; do
    prefix=$(tools/cross/build-libopenmpt.sh "$triple" "$jobs")
    configure_and_build "build-cross/$triple" "${only[@]}" -DVELMORA_CROSS_TRIPLE="$triple" \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/cross/linux-toolchain.cmake" -DVELMORA_CROSS_PREFIX="$prefix"
  done
  configure_and_build build-cross/x86-64-v3 "${only[@]}" -DCMAKE_C_FLAGS=-march=x86-64-v3 \
    -DCMAKE_CXX_FLAGS=-march=x86-64-v3
  configure_and_build build-cross/clang "${only[@]}" -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs" --target demo_sums

  tests/cross/no_fused_multiply_add.sh aarch64-linux-gnu-objdump \
    $(find build-cross/aarch64-linux-gnu -name 'libvelmora_*.a') || failed=1
  tests/cross/no_fused_multiply_add.sh objdump \
    $(find build-cross/x86-64-v3 build-cross/i686-linux-gnu -name 'libvelmora_*.a') || failed=1
  if i686-linux-gnu-g++ -std=c++17 -mfpmath=387 -I. -fsyntax-only base/portable_math.cpp \
      2>build-cross/x87.err || ! grep -q FLT_EVAL_METHOD build-cross/x87.err; then
    echo "FAIL: a build with x87 maths was not refused for its reason"
    failed=1
  else
    echo "ok: a build with x87 maths is refused: $(grep -o 'floating point is evaluated[^;]*' build-cross/x87.err | head -1)"
  fi
  VELMORA_JOBS=$jobs tests/cross/same_frames_and_sound.sh build/tests/demo/demo_sums \
    "aarch64 GCC (qemu)|auto|qemu-aarch64 build-cross/aarch64-linux-gnu/tests/demo/demo_sums" \
    "i686 GCC|scalar sse2|build-cross/i686-linux-gnu/tests/demo/demo_sums" \
    "x86-64-v3 GCC|scalar sse2 auto|build-cross/x86-64-v3/tests/demo/demo_sums" \
    "x86-64 clang|scalar sse2 auto|build-cross/clang/tests/demo/demo_sums" || failed=1
  return $failed
}

# The web build: libopenmpt for WebAssembly (built once into a cache), the demo twice, with the
# SSE2 kernels over WebAssembly SIMD (velmora.js, velmora.wasm) and with the scalar ones for
# browsers without SIMD (velmora-scalar.*), beside its page in dist/web/ with a brotli and a gzip
# copy of each file; and the check programs for node in build-web/ and build-web-scalar/.
build_web() {
  install_packages tools/web/debian-packages.txt
  command -v npm >/dev/null || install_packages <(echo npm)
  # Debian's emscripten finds its node modules there whichever node runs it.
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  local prefix dir simd checks
  prefix=$(VELMORA_JOBS=$jobs tools/web/build-libopenmpt.sh)
  for dir in build-web build-web-scalar; do
    simd=ON checks="canvas_bytes_check truncate_lanes_check"
    [ $dir = build-web-scalar ] && simd=OFF checks=canvas_bytes_check
    PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig emcmake cmake -S . -B $dir -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_FIND_ROOT_PATH="$prefix" -DVELMORA_WASM_SIMD=$simd -DVELMORA_CAPTURE=OFF \
      -DVELMORA_TOOLS=OFF -DVELMORA_BENCH=OFF >/dev/null
    cmake --build $dir -j "$jobs" --target velmora demo_sums frame_times $checks
  done
  rm -rf dist/web
  mkdir -p dist/web
  cp build-web/velmora.js build-web/velmora.wasm dist/web/
  cp build-web-scalar/velmora.js dist/web/velmora-scalar.js
  cp build-web-scalar/velmora.wasm dist/web/velmora-scalar.wasm
  # The page's progress bar counts against each module's size.
  sed -e "s|0 /\*@SIMD_BYTES@\*/|$(stat -c %s dist/web/velmora.wasm)|" \
      -e "s|0 /\*@SCALAR_BYTES@\*/|$(stat -c %s dist/web/velmora-scalar.wasm)|" \
      build-web/index.html >dist/web/index.html
  local f
  for f in dist/web/*; do
    gzip -9 -n -k "$f"
    brotli -q 11 -k "$f"
  done
  echo "web: dist/web/ (raw, gzip, brotli bytes):"
  for f in dist/web/*.br; do
    f=${f%.br}
    printf '  %-20s %9s %9s %9s\n' "${f#dist/web/}" "$(stat -c %s "$f")" "$(stat -c %s "$f.gz")" \
      "$(stat -c %s "$f.br")"
  done
}

# The web build's checks: the same frames and sound as the Linux build (demo_sums of both, its lines
# and soundtracks compared), the frame times of both, then the page in the machine's chromium
# through the pinned driver, which is installed once per lockfile into a cache.
test_web() {
  build_web
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs" --target demo_sums frame_times
  local out=build-web/checks failed=0 build pids=()
  mkdir -p "$out"
  # demo_sums exits with 1 when golden frames differ from the kept CRCs; its lines say which. The
  # SIMD build runs its SSE2 kernels, the other its scalar ones.
  build/tests/demo/demo_sums "$out/linux.raw" >"$out/linux.txt" 2>"$out/linux.err" &
  pids+=($!)
  for build in build-web build-web-scalar; do
    node $build/tests/demo/demo_sums.js "$out/$build.raw" >"$out/$build.txt" 2>"$out/$build.err" &
    pids+=($!)
  done
  wait "${pids[@]}" || true
  for build in build-web build-web-scalar; do
    if ! grep -q '^whole demo:' "$out/$build.txt"; then
      cat "$out/$build.err" >&2
      echo "web: FAIL: the WebAssembly run of $build did not finish" >&2
      failed=1
    elif ! diff -q "$out/linux.txt" "$out/$build.txt" >/dev/null; then
      echo "web: FAIL: $build's output differs from Linux's (< Linux, > WebAssembly):" >&2
      diff "$out/linux.txt" "$out/$build.txt" | grep '^[<>]' >&2
      failed=1
    elif ! cmp -s "$out/linux.raw" "$out/$build.raw"; then
      echo "web: FAIL: $build's soundtrack differs from Linux's" >&2
      failed=1
    else
      echo "web: $build ($(sed 's/^demo_sums: //' "$out/$build.err")): the golden frames, the" \
           "whole-demo checksum and the soundtrack equal the Linux build's"
    fi
    node $build/tests/web/canvas_bytes_check.js || failed=1
  done
  node build-web/tests/web/truncate_lanes_check.js || failed=1
  grep -q DIFFERS "$out/linux.txt" && echo "web: note: on Linux too, golden frames differ from the kept CRCs"
  echo "web: natively, $(build/tests/web/frame_times)"
  echo "web: under node, $(node build-web/tests/web/frame_times.js)"
  echo "web: under node, $(node build-web-scalar/tests/web/frame_times.js)"
  local lock modules
  lock=$(sha256sum tests/web/package-lock.json | cut -c1-16)
  modules=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/npm-$lock
  if [ ! -d "$modules/node_modules/playwright-core" ]; then
    mkdir -p "$modules"
    cp tests/web/package.json tests/web/package-lock.json "$modules/"
    (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund)
  fi
  # The page is checked even when the frames differ, so that one run tells everything.
  NODE_PATH=$modules/node_modules node tests/web/page_test.mjs dist/web build-web/page || failed=1
  return $failed
}

case "${1:-}" in
  play)
    install_packages
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      # No display to play on: the capture tool renders the same demo into a video file instead.
      cmake --build build -j "$jobs" --target velmora-capture
      mkdir -p out
      echo "no display here (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo to out/velmora.mp4" >&2
      exec build/velmora-capture --video out/velmora.mp4
    fi
    cmake --build build -j "$jobs" --target velmora
    echo "playing: Escape ends the demo, holding P holds the picture"
    exec build/velmora
    ;;
  test)
    install_packages
    configure_and_build build -DCMAKE_BUILD_TYPE=Release
    run_tests build
    configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      run_tests build-sanitize

    # ThreadSanitizer over the tests with threads: the window side, the SDL sound output, the
    # capture tool's writers. Reports go to files and are checked after the run, which lets through
    # only races wholly inside libavcodec or Mesa (tests/tsan/check_reports.sh says why). The PSNR
    # test is left out: it decodes on libavcodec's frame threads, which hand frames over through
    # atomics the sanitizer cannot see in uninstrumented code, and tests no thread of ours.
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON >/dev/null
    cmake --build build-tsan -j "$jobs" --target velmora velmora-capture app_window_tests \
      platform_sdl_window_tests audio_sdl_tests capture_tests
    tsan_logs=$(mktemp -d)
    tsan_tests='^(DemoWindowTest|DemoStartUp|SdlWindowSide|SdlOutput|VideoWriter|CaptureTool)\.'
    TSAN_OPTIONS="halt_on_error=0 exitcode=0 log_path=$tsan_logs/tsan" \
      ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 \
        -R "$tsan_tests|^demo_tsan_window\$" -E '^CaptureTool\.PsnrMeasurement'
    tests/tsan/check_reports.sh "$tsan_logs"
    rm -rf "$tsan_logs"

    cross_test
    windows_test
    test_web
    ;;
  windows)
    windows_build
    ;;
  web)
    build_web
    echo "look at it: ./build.sh serve-web, then open http://localhost:8000/"
    ;;
  serve-web)
    build_web
    exec node tools/web/serve.mjs dist/web "${2:-8000}"
    ;;
  test-web)
    test_web
    ;;
  test-cross)
    cross_test
    ;;
  *)
    echo "usage: $0 play|test|windows|web|test-web|test-cross|serve-web [PORT]" >&2
    exit 2
    ;;
esac
