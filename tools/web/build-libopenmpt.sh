#!/usr/bin/env bash
# Builds libopenmpt for WebAssembly from Debian's source package, once per version, into a cache
# outside the checkout; prints the install prefix. Later runs find the finished prefix and reuse it.
#   tools/web/build-libopenmpt.sh          the prefix on standard output, progress on standard error
set -euo pipefail

version=0.6.9
debian_version=$version-1
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wasm
prefix=$cache/libopenmpt-$version

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo

# apt-get source needs a deb-src entry: mirror the machine's deb entries once if there is none.
known=$(apt-cache showsrc libopenmpt 2>/dev/null || true)
if ! grep -qx "Version: $debian_version" <<<"$known"; then
  src=/etc/apt/sources.list.d/debian.sources
  if [ ! -f "$src" ]; then
    echo "build-libopenmpt: no $src to mirror as a deb-src entry" >&2
    exit 1
  fi
  echo "build-libopenmpt: adding a deb-src entry beside $src" >&2
  sed 's/^Types: deb$/Types: deb-src/' "$src" |
    $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null
  $sudo apt-get update >&2
fi

work=$cache/build-libopenmpt-$version
rm -rf "$work"
mkdir -p "$work"
cd "$work"
echo "build-libopenmpt: fetching libopenmpt $debian_version's source package" >&2
apt-get source --download-only "libopenmpt=$debian_version" >&2
tar -xzf "libopenmpt_$version.orig.tar.gz"
cd "libopenmpt-$version+release.autotools"

# Only the module player: no codecs, no players, no tests. The host name is one config.sub accepts;
# emscripten's own triple is rejected by it, and no --host makes configure try to run wasm.
echo "build-libopenmpt: configuring and building for WebAssembly (about a minute)" >&2
emconfigure ./configure --host=wasm32-unknown-none --prefix="$prefix" \
  --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
  --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
  --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio \
  --without-sndfile --without-flac --without-sdl2 \
  CXXFLAGS="-O2 -sDISABLE_EXCEPTION_CATCHING=0" CFLAGS="-O2" >build.log 2>&1 ||
  { tail -30 build.log >&2; exit 1; }
jobs=${VELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}
emmake make -j "$jobs" >>build.log 2>&1 || { tail -30 build.log >&2; exit 1; }
rm -rf "$prefix"
emmake make install >>build.log 2>&1 || { tail -30 build.log >&2; exit 1; }
touch "$prefix/.complete"
cd /
rm -rf "$work"
echo "$prefix"
