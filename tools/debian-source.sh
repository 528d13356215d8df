#!/usr/bin/env bash
# Fetches one version of a Debian source package from the machine's archive and unpacks its original
# tarball, adding a deb-src entry that mirrors the apt sources first when apt knows no such source.
#   tools/debian-source.sh WORK PACKAGE=VERSION ORIG TREE   WORK is made afresh; ORIG must hold TREE
set -euo pipefail
work=$1 package=$2 orig=$3 tree=$4
name=${package%%=*} version=${package#*=}

say() { echo "$name source: $*" >&2; }

has_source() { apt-cache showsrc "$name" 2>/dev/null | grep -qx "Version: $version"; }
if ! has_source; then
  sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  src=/etc/apt/sources.list.d/debian.sources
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
    exit 1
  fi
  $sudo apt-get update >&2
  has_source || { say "the archive has no source package $package"; exit 1; }
fi

rm -rf "$work"
mkdir -p "$work"
say "fetching $package"
if ! (cd "$work" && apt-get source --download-only "$package" && tar -xzf "$orig") >"$work/fetch.log" 2>&1; then
  cat "$work/fetch.log" >&2
  exit 1
fi
[ -d "$work/$tree" ] || { say "$orig did not hold $tree"; exit 1; }
