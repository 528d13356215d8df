#!/usr/bin/env bash
# Sets up a Debian machine (installs what is missing), builds, then plays the demo or runs the tests.
#   ./build.sh play   build and play the demo (on a machine with no display it says so)
#   ./build.sh test   build and run the whole test suite: optimised, then under ASan + UBSan, then
#                     the web build's checks (its frames under node, its page in headless chromium)
#   ./build.sh web    build the demo for web browsers into dist/web/
#   ./build.sh test-web   the web build's checks alone (they compare its frames with build/'s)
set -euo pipefail
cd "$(dirname "$0")"

jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}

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

# The web build: libopenmpt for WebAssembly (built once into a cache), the demo as velmora.js and
# velmora.wasm beside its page in dist/web/, and the frame printer for node in build-web/.
build_web() {
  install_packages tools/web/debian-packages.txt
  command -v npm >/dev/null || install_packages <(echo npm)
  # Debian's emscripten finds its node modules there whichever node runs it.
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  local prefix
  prefix=$(VELMORA_JOBS=$jobs tools/web/build-libopenmpt.sh)
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
  cmake --build build-web -j "$jobs" --target velmora golden_print
  rm -rf dist/web
  mkdir -p dist/web
  cp build-web/index.html build-web/velmora.js build-web/velmora.wasm dist/web/
  echo "web: dist/web/ holds $(cd dist/web && du -cb index.html velmora.js velmora.wasm | tail -1 | cut -f1) bytes"
}

# The web build's checks: the same frames as the Linux build (the frame printer of both), then the
# page in the machine's chromium through the pinned driver, installed once per lockfile into a cache.
test_web() {
  build_web
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$jobs" --target golden_print
  build/tests/web/golden_print >build-web/frames-linux.txt &
  local native=$!
  node build-web/tests/web/golden_print.js >build-web/frames-web.txt
  wait $native
  grep '^render time' build-web/frames-linux.txt | sed 's/^/web: natively, /'
  grep '^render time' build-web/frames-web.txt | sed 's/^/web: under node, /'
  local differ same=0
  differ=$(diff <(grep -v '^render time' build-web/frames-linux.txt) \
                <(grep -v '^render time' build-web/frames-web.txt) | grep '^[<>]' || true)
  if [ -n "$differ" ]; then
    echo "web: frames that differ from the Linux build's (< Linux, > WebAssembly):" >&2
    echo "$differ" >&2
    same=1
  else
    echo "web: the golden frames and the whole-demo checksum equal the Linux build's"
  fi
  local lock modules
  lock=$(sha256sum tests/web/package-lock.json | cut -c1-16)
  modules=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/npm-$lock
  if [ ! -d "$modules/node_modules/playwright-core" ]; then
    mkdir -p "$modules"
    cp tests/web/package.json tests/web/package-lock.json "$modules/"
    (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund)
  fi
  # The page is checked even when the frames differ, so that one run tells everything.
  NODE_PATH=$modules/node_modules node tests/web/page_test.mjs dist/web build-web/page
  return $same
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
    test_web
    ;;
  test-web)
    test_web
    ;;
  web)
    build_web
    echo "look at it: python3 -m http.server -d dist/web 8000, then open http://localhost:8000/"
    ;;
  *)
    echo "usage: $0 play|test|web|test-web" >&2
    exit 2
    ;;
esac
