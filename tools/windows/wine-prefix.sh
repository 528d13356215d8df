#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once per Wine version, in the cache outside the
# checkout, and prints its path. Wine's offers to download its Mono and Gecko add-ons are turned
# off: nothing here needs them, and the build downloads nothing but Debian packages.
#   tools/windows/wine-prefix.sh    the prefix on standard output
set -euo pipefail

version=$(wine --version 2>/dev/null)
[ -n "$version" ] || { echo "wine prefix: wine is not installed" >&2; exit 1; }
# One folder name for the version: "wine-8.0 (Debian 8.0~repack-4)" becomes wine-8.0-Debian-8.0~repack-4.
prefix=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wine/$(echo "$version" | tr -s -c "A-Za-z0-9.~+\n" - | sed "s/-$//")
if [ ! -f "$prefix/.complete" ]; then
  echo "wine prefix: making $prefix" >&2
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # No display: wineboot shows nothing; no sound set-up is needed to make the prefix.
  env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree=d;mshtml=d" wine wineboot -i >/dev/null 2>&1
  WINEPREFIX="$prefix" wineserver -w
  touch "$prefix/.complete"
fi
echo "$prefix"
