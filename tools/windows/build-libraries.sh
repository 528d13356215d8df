#!/usr/bin/env bash
# Builds SDL2 and libopenmpt for 64-bit Windows (static, mingw-w64) from Debian's source packages,
# each once per version and recipe, into a cache outside the checkout, and prints their install
# prefixes separated by ';' (a CMake list). Later runs reuse what is there; a changed version or
# recipe builds that library again. Only Debian's archive is reached.
#   tools/windows/build-libraries.sh [jobs]   prefixes on standard output, progress on standard error
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/mingw
toolchain=$here/mingw-toolchain.cmake

sdl_version=2.26.5
sdl_debian_version=$sdl_version+dfsg-1
sdl_package=libsdl2=$sdl_debian_version
sdl_orig=libsdl2_$sdl_version+dfsg.orig.tar.gz
sdl_tree=SDL2-$sdl_version
sdl_options=(-DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF)

openmpt_version=0.6.9
openmpt_debian_version=$openmpt_version-1
openmpt_package=libopenmpt=$openmpt_debian_version
openmpt_orig=libopenmpt_$openmpt_version.orig.tar.gz
openmpt_tree=libopenmpt-$openmpt_version+release.autotools
# Only the module player: no codecs, no players, no tests, no documentation.
openmpt_options=(--host=x86_64-w64-mingw32 --disable-shared --enable-static --disable-openmpt123
  --disable-examples --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123
  --without-ogg --without-vorbis --without-vorbisfile --without-portaudio --without-portaudiocpp
  --without-pulseaudio --without-sndfile --without-flac --without-sdl2)
openmpt_env=(CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix CFLAGS=-O2 CXXFLAGS=-O2)

say() { echo "windows libraries: $*" >&2; }

# The prefixes hold static libraries only, and the program has its own WinMain: the .pc files are
# rewritten to say so (private libraries join Libs; SDL's main renaming and SDL2main go).
static_pc() {
  local pc=$1 private
  private=$(sed -n 's/^Libs.private://p' "$pc")
  sed -i -e '/^Libs.private:/d' -e "s|^Libs:.*|& $private|" \
    -e 's/ -lmingw32//g; s/ -mwindows//g; s/ -lSDL2main//g; s/ -Dmain=SDL_main//g' "$pc"
}

# Run in the unpacked source tree with the install prefix and the work folder.
steps_sdl() {
  cmake -S . -B "$2/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$1" \
    "${sdl_options[@]}" &&
    cmake --build "$2/build" -j "$jobs" && cmake --install "$2/build" &&
    static_pc "$1/lib/pkgconfig/sdl2.pc"
}
steps_openmpt() {
  ./configure --prefix="$1" "${openmpt_options[@]}" "${openmpt_env[@]}" &&
    make -j "$jobs" && make install && static_pc "$1/lib/pkgconfig/libopenmpt.pc"
}

# What a prefix is built from: the source package, this script and the toolchain file (options and
# steps), and the compiler. A prefix made from anything else is built again.
recipe_of() {
  echo "$1 $(cat "$here/build-libraries.sh" "$toolchain" | sha256sum | cut -c1-16)" \
    "$(x86_64-w64-mingw32-gcc-posix -dumpversion)"
}

# build NAME PACKAGE ORIG TREE STEPS: prints NAME's prefix in the cache, built first by STEPS unless
# a prefix of the same recipe is there.
build() {
  local name=$1 package=$2 orig=$3 tree=$4 steps=$5
  local prefix=$cache/$name work=$cache/work-$name recipe
  recipe=$(recipe_of "$package")
  if [ -f "$prefix/.recipe" ] && [ "$(cat "$prefix/.recipe")" = "$recipe" ]; then
    echo "$prefix"
    return 0
  fi
  "$here/../debian-source.sh" "$work" "$package" "$orig" "$tree"
  say "building $name (a few minutes)"
  rm -rf "$prefix"
  if ! (cd "$work/$tree" && "$steps" "$prefix" "$work") >"$work.log" 2>&1; then
    tail -30 "$work.log" >&2
    return 1
  fi
  echo "$recipe" >"$prefix/.recipe"
  rm -rf "$work" "$work.log"
  echo "$prefix"
}

mkdir -p "$cache"
# One build at a time per cache: another checkout's build may be using it right now.
exec 9>"$cache/.lock"
flock 9
sdl=$(build "sdl2-$sdl_version" "$sdl_package" "$sdl_orig" "$sdl_tree" steps_sdl)
openmpt=$(build "libopenmpt-$openmpt_version" "$openmpt_package" "$openmpt_orig" "$openmpt_tree" steps_openmpt)
echo "$sdl;$openmpt"
