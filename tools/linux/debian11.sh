#!/usr/bin/env bash
# Debian 11 (bullseye, glibc 2.31) systems made with debootstrap from Debian's archive, each kept
# once as a tarball in a cache outside the checkout, and unpacked on demand:
#   tools/linux/debian11.sh build DIR   DIR becomes a system with GCC, CMake and the headers SDL2
#                                       needs to build its X11, Wayland, ALSA and PulseAudio drivers
#   tools/linux/debian11.sh bare DIR    DIR becomes a minimal system with only the X11 client
#                                       libraries added, as a viewer's desktop has at least
# Needs root (or sudo) for debootstrap and chroot. Progress goes to standard error.
set -euo pipefail

kind=${1:?usage: debian11.sh build|bare DIR}
dir=${2:?usage: debian11.sh build|bare DIR}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/debian11
mirror=http://deb.debian.org/debian

bare_packages="libx11-6 libxext6 libxcursor1 libxi6 libxrandr2 libxss1 libxfixes3 libxkbcommon0"
build_packages="build-essential cmake pkg-config file libx11-dev libxext-dev libxrandr-dev
  libxcursor-dev libxi-dev libxfixes-dev libxss-dev libxkbcommon-dev libwayland-dev
  wayland-protocols libegl-dev libasound2-dev libpulse-dev"

sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo
say() { echo "debian 11: $*" >&2; }

case $kind in
  bare) packages=$bare_packages ;;
  build) packages="$bare_packages $build_packages" ;;
  *) echo "usage: debian11.sh build|bare DIR" >&2; exit 2 ;;
esac
packages=$(echo $packages)
# The tarball's name says what it holds, so a changed list makes a new one.
key=$(echo "$kind $packages" | sha256sum | cut -c1-12)
tarball=$cache/bullseye-$kind-$key.tar

if [ ! -f "$tarball" ]; then
  command -v debootstrap >/dev/null || {
    $sudo apt-get -o DPkg::Lock::Timeout=900 update >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
      --no-install-recommends debootstrap >&2
  }
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/work-$kind.XXXXXX")
  trap '$sudo rm -rf "$work"' EXIT
  say "making the $kind system with debootstrap (a few minutes, once)"
  $sudo debootstrap --variant=minbase bullseye "$work/root" "$mirror" >"$work/log" 2>&1 ||
    { tail -20 "$work/log" >&2; exit 1; }
  say "adding: $packages"
  $sudo chroot "$work/root" /usr/bin/env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends $packages >"$work/log" 2>&1 ||
    { tail -20 "$work/log" >&2; exit 1; }
  $sudo chroot "$work/root" apt-get clean
  $sudo tar -C "$work/root" -cf "$work/root.tar" .
  mv "$work/root.tar" "$tarball"
fi

$sudo rm -rf "$dir"
mkdir -p "$dir"
$sudo tar -C "$dir" -xf "$tarball"
