#!/usr/bin/env bash
# Builds the portable Linux demo: the checkout's sources compiled in a Debian 11 system (glibc
# 2.31, GCC 10) over static SDL2 and libopenmpt, with the C++ runtime linked statically, so that it
# plays on any x86-64 Linux desktop with glibc 2.31 or later. The sources and libraries sit at the
# same paths there whatever the checkout's folder, so two checkouts build the same bytes.
#   tools/linux/build-demo.sh OUT [jobs]   writes OUT/velmora (stripped), its link map velmora.map
#                                          and its THIRD-PARTY-NOTICES.txt
set -euo pipefail

out=${1:?usage: build-demo.sh OUT [jobs]}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
sudo=
[ "$(id -u)" -ne 0 ] && sudo=sudo

libraries=$("$here/build-libraries.sh" "$jobs")
mkdir -p "$out"
out=$(cd "$out" && pwd)
root=$out/root
"$here/debian11.sh" build "$root" >&2
trap '$sudo rm -rf "$root"' EXIT
$sudo mkdir -p "$root/opt/velmora" "$root/src/velmora"
$sudo cp -a "$libraries/." "$root/opt/velmora/"
# The files git knows, and new ones it does not ignore: what a clean clone of this work tree holds.
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 -r tar -cf - --no-recursion) | $sudo tar -C "$root/src/velmora" -xf -

cat >"$root/src/build.sh" <<SCRIPT
set -e
export PKG_CONFIG_PATH=/opt/velmora/sdl2/lib/pkgconfig:/opt/velmora/libopenmpt/lib/pkgconfig
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0}
cmake -S /src/velmora -B /src/build -DCMAKE_BUILD_TYPE=Release -DVELMORA_PORTABLE=ON \
  -DVELMORA_CAPTURE=OFF -DVELMORA_TOOLS=OFF -DVELMORA_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build /src/build -j $jobs --target velmora
strip -o /src/velmora.stripped /src/build/velmora
SCRIPT
if ! $sudo chroot "$root" /bin/sh /src/build.sh >"$out/build.log" 2>&1; then
  tail -30 "$out/build.log" >&2
  exit 1
fi
cp "$root/src/velmora.stripped" "$out/velmora"
cp "$root/src/build/velmora.map" "$out/velmora.map"
# The notices name the packages the runtime came from, which only this system can tell.
"$top/tools/release/notices.py" --map "$out/velmora.map" --root "$root" \
  --title "Velmora for Linux (velmora)" "$out/THIRD-PARTY-NOTICES.txt"
echo "$out/velmora"
