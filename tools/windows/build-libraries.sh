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

# apt-get source needs a deb-src entry: mirror the machine's deb entries once if there is none.
has_source() { apt-cache showsrc "$1" 2>/dev/null | grep -qx "Version: $2"; }
ensure_deb_src() {
  has_source libopenmpt "$openmpt_debian_version" && has_source libsdl2 "$sdl_debian_version" && return 0
  local sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  local src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    say "adding a deb-src entry that mirrors $src"
    sed 's/^Types: deb$/Types: deb-src/' "$src" |
      $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    say "adding deb-src lines that mirror /etc/apt/sources.list"
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/velmora-deb-src.list >/dev/null
  else
    say "no deb entry in the apt sources to mirror as a deb-src entry"
    return 1
  fi
  $sudo apt-get update >&2
}

# fetch PACKAGE ORIG TREE WORK: the source package's original tarball unpacked in WORK.
fetch() {
  local package=$1 orig=$2 tree=$3 work=$4
  rm -rf "$work"
  mkdir -p "$work"
  say "fetching $package's source package"
  (cd "$work" && apt-get source --download-only "$package" >&2 && tar -xzf "$orig")
  [ -d "$work/$tree" ] || { say "$orig did not hold $tree"; return 1; }
}

# The recipe a finished prefix was built with; a prefix whose recipe differs is built again.
recipe_sdl() { echo "$sdl_package static-pc ${sdl_options[*]} $(x86_64-w64-mingw32-gcc-posix -dumpversion)"; }
recipe_openmpt() {
  echo "$openmpt_package static-pc ${openmpt_options[*]} ${openmpt_env[*]} $(x86_64-w64-mingw32-gcc-posix -dumpversion)"
}

# The prefixes hold static libraries only, and the program has its own WinMain: the .pc files are
# rewritten to say so (private libraries join Libs; SDL's main renaming and SDL2main go).
static_pc() {
  local pc=$1 private
  private=$(sed -n 's/^Libs.private://p' "$pc")
  sed -i -e '/^Libs.private:/d' -e "s|^Libs:.*|& $private|" \
    -e 's/ -lmingw32//g; s/ -mwindows//g; s/ -lSDL2main//g; s/ -Dmain=SDL_main//g' "$pc"
}

is_current() { [ -f "$1/.recipe" ] && [ "$(cat "$1/.recipe")" = "$2" ]; }

build_sdl() {
  local prefix=$cache/sdl2-$sdl_version recipe
  recipe=$(recipe_sdl)
  is_current "$prefix" "$recipe" && { echo "$prefix"; return 0; }
  ensure_deb_src
  local work=$cache/work-sdl2-$sdl_version
  fetch "$sdl_package" "$sdl_orig" "$sdl_tree" "$work"
  say "building SDL2 $sdl_version (a few minutes)"
  rm -rf "$prefix"
  if ! { cmake -S "$work/$sdl_tree" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
           -DCMAKE_INSTALL_PREFIX="$prefix" "${sdl_options[@]}" &&
         cmake --build "$work/build" -j "$jobs" && cmake --install "$work/build" &&
         static_pc "$prefix/lib/pkgconfig/sdl2.pc"; } >"$work.log" 2>&1; then
    tail -30 "$work.log" >&2
    return 1
  fi
  echo "$recipe" >"$prefix/.recipe"
  rm -rf "$work" "$work.log"
  echo "$prefix"
}

build_openmpt() {
  local prefix=$cache/libopenmpt-$openmpt_version recipe
  recipe=$(recipe_openmpt)
  is_current "$prefix" "$recipe" && { echo "$prefix"; return 0; }
  ensure_deb_src
  local work=$cache/work-libopenmpt-$openmpt_version
  fetch "$openmpt_package" "$openmpt_orig" "$openmpt_tree" "$work"
  say "building libopenmpt $openmpt_version (a few minutes)"
  rm -rf "$prefix"
  if ! (cd "$work/$openmpt_tree" &&
        ./configure --prefix="$prefix" "${openmpt_options[@]}" "${openmpt_env[@]}" &&
        make -j "$jobs" && make install && static_pc "$prefix/lib/pkgconfig/libopenmpt.pc") >"$work.log" 2>&1; then
    tail -30 "$work.log" >&2
    return 1
  fi
  echo "$recipe" >"$prefix/.recipe"
  rm -rf "$work" "$work.log"
  echo "$prefix"
}

mkdir -p "$cache"
sdl=$(build_sdl)
openmpt=$(build_openmpt)
echo "$sdl;$openmpt"
