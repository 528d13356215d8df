#!/usr/bin/env bash
# Builds SDL2 and libopenmpt as static libraries for the portable Linux binary, from Debian 12's
# source packages (the versions the Windows build uses) inside a Debian 11 system, so that what
# links them needs no glibc newer than 2.31; each once per version and recipe, into a cache outside
# the checkout. Prints the folder holding both prefixes (sdl2/ and libopenmpt/), which the release
# build copies to /opt/velmora in its own Debian 11 system.
#   tools/linux/build-libraries.sh [jobs]   the folder on standard output, progress on standard error
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
jobs=${1:-$(nproc 2>/dev/null || echo 2)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/linux

sdl_version=2.26.5
sdl_debian_version=$sdl_version+dfsg-1
openmpt_version=0.6.9
openmpt_debian_version=$openmpt_version-1

say() { echo "linux libraries: $*" >&2; }

sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo

recipe=$(cat "$here/build-libraries.sh" "$here/debian11.sh" | sha256sum | cut -c1-12)
out=$cache/libraries-sdl2-$sdl_version-libopenmpt-$openmpt_version-$recipe
if [ -f "$out/.complete" ]; then
  echo "$out"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
[ -f "$out/.complete" ] && { echo "$out"; exit 0; }

work=$(mktemp -d "$cache/work.XXXXXX")
trap '$sudo rm -rf "$work"' EXIT
"$here/../debian-source.sh" "$work/sdl" "libsdl2=$sdl_debian_version" \
  "libsdl2_$sdl_version+dfsg.orig.tar.gz" "SDL2-$sdl_version"
"$here/../debian-source.sh" "$work/openmpt" "libopenmpt=$openmpt_debian_version" \
  "libopenmpt_$openmpt_version.orig.tar.gz" "libopenmpt-$openmpt_version+release.autotools"
"$here/debian11.sh" build "$work/root"
$sudo mkdir -p "$work/root/src"
$sudo cp "$work/sdl/libsdl2_$sdl_version+dfsg.orig.tar.gz" \
  "$work/openmpt/libopenmpt_$openmpt_version.orig.tar.gz" "$work/root/src/"

# SDL loads X11, Wayland, ALSA and PulseAudio with dlopen when it starts, so the binary needs none
# of them to start, and uses whichever the viewer's desktop has. Only the .a files are installed,
# and the .pc files say what those need (the private libraries join Libs).
say "building SDL2 and libopenmpt in Debian 11 (a few minutes, once)"
cat >"$work/root/src/build.sh" <<SCRIPT
set -e
cd /src
tar -xzf libsdl2_$sdl_version+dfsg.orig.tar.gz
tar -xzf libopenmpt_$openmpt_version.orig.tar.gz
flags="-O2 -ffile-prefix-map=/src=/src"
cmake -S SDL2-$sdl_version -B sdl-build -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/opt/velmora/sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_STATIC_PIC=ON -DSDL_X11_SHARED=ON -DSDL_WAYLAND_SHARED=ON -DSDL_ALSA_SHARED=ON \
  -DSDL_PULSEAUDIO_SHARED=ON -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_ESD=OFF \
  -DSDL_ARTS=OFF -DSDL_NAS=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_KMSDRM=OFF -DSDL_RPI=OFF \
  -DSDL_VULKAN=OFF -DSDL_LIBUDEV=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_HIDAPI=OFF
cmake --build sdl-build -j $jobs
cmake --install sdl-build
cd libopenmpt-$openmpt_version+release.autotools
./configure --prefix=/opt/velmora/libopenmpt --disable-shared --enable-static --with-pic \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc --without-zlib \
  --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile --without-portaudio \
  --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac --without-sdl2 \
  CFLAGS="\$flags" CXXFLAGS="\$flags"
make -j $jobs
make install
for pc in /opt/velmora/sdl2/lib/pkgconfig/sdl2.pc /opt/velmora/libopenmpt/lib/pkgconfig/libopenmpt.pc; do
  private=\$(sed -n 's/^Libs.private://p' \$pc)
  sed -i -e '/^Libs.private:/d' -e "s|^Libs:.*|& \$private|" \$pc
done
SCRIPT
if ! $sudo chroot "$work/root" /bin/sh /src/build.sh >"$work/log" 2>&1; then
  tail -30 "$work/log" >&2
  exit 1
fi
mkdir -p "$work/out"
cp -a "$work/root/opt/velmora/." "$work/out/"
touch "$work/out/.complete"
rm -rf "$out"
mv "$work/out" "$out"
echo "$out"
