#!/usr/bin/env bash
# Builds libopenmpt (static, the module player alone) for another Linux processor with Debian's
# cross compiler, from Debian's source package, once per version, recipe and compiler into a cache
# outside the checkout, and prints its install prefix. Only Debian's archive is reached.
#   tools/cross/build-libopenmpt.sh TRIPLE [jobs]   e.g. aarch64-linux-gnu, i686-linux-gnu;
#                                                   the prefix on standard output, progress on standard error
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
triple=$1
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/cross

version=0.6.9
debian_version=$version-1
orig=libopenmpt_$version.orig.tar.gz
tree=libopenmpt-$version+release.autotools
# The same build as for Windows: no codecs, no players, no tests, no documentation. Its floating
# point is kept from fusing products into sums (GCC's default on processors with the instruction)
# and, on 32-bit x86, off the x87 unit, as for our own code.
options=(--host="$triple" --disable-shared --enable-static --disable-openmpt123 --disable-examples
  --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis
  --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio
  --without-sndfile --without-flac --without-sdl2)
flags="-O2 -ffp-contract=off"
case $triple in
  i?86-*) flags="$flags -msse2 -mfpmath=sse" ;;
esac
env_vars=(CC="$triple-gcc" CXX="$triple-g++" CFLAGS="$flags" CXXFLAGS="$flags")

say() { echo "$triple libopenmpt: $*" >&2; }

recipe="libopenmpt=$debian_version $(sha256sum "$here/build-libopenmpt.sh" | cut -c1-16) $("$triple-g++" -dumpversion)"
prefix=$cache/libopenmpt-$version-$triple
mkdir -p "$cache"
# One build at a time per cache: another checkout may be building or reading it right now.
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.recipe" ] && [ "$(cat "$prefix/.recipe")" = "$recipe" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/work-$triple.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$here/../debian-source.sh" "$work/source" "libopenmpt=$debian_version" "$orig" "$tree"
say "building (under a minute on a few cores)"
# Installed into a folder beside the prefix, then renamed: a half-built prefix is never seen.
staging=$work/prefix
if ! (cd "$work/source/$tree" && ./configure --prefix="$prefix" "${options[@]}" "${env_vars[@]}" &&
      make -j "$jobs" && make install DESTDIR="$work/destdir") >"$work/build.log" 2>&1; then
  tail -30 "$work/build.log" >&2
  exit 1
fi
mv "$work/destdir$prefix" "$staging"
echo "$recipe" >"$staging/.recipe"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix"
