#!/usr/bin/env bash
# Two release builds of one commit agree byte for byte: this checkout's dist/release/ against a
# build from a fresh clone in another folder, run with another home folder. By default the clone
# shares the library cache and leaves the video out: it compares the capture tool that made the
# video instead, whose output depends on nothing else (fixed encoder threads, no clock). With
# --cold it has its own empty cache, so that every library is built again, and makes the video too.
#   reproducible.sh [--cold]     from the top of the checkout, after ./build.sh release
set -uo pipefail
cd "$(dirname "$0")/../.."
cold=0
[ "${1:-}" = --cold ] && cold=1
[ -z "$(git status --porcelain)" ] || { echo "FAIL: uncommitted changes: the clone would not hold them"; exit 1; }
[ -f dist/release/SHA256SUMS ] || { echo "FAIL: no dist/release/SHA256SUMS: run ./build.sh release first"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$PWD" "$work/another/checkout" && git -C "$work/another/checkout" checkout -q "$(git rev-parse HEAD)"
mkdir -p "$work/home"
cache=${XDG_CACHE_HOME:-$HOME/.cache}
[ $cold = 1 ] && cache=$work/home/.cache
if ! (cd "$work/another/checkout" && HOME=$work/home XDG_CACHE_HOME=$cache VELMORA_RELEASE_VIDEO=$cold \
  ./build.sh release) >"$work/log" 2>&1; then
  tail -30 "$work/log"
  echo "FAIL: the second release build failed"
  exit 1
fi
other=$work/another/checkout
here_sums=dist/release/SHA256SUMS
[ $cold = 1 ] || { grep -v '\.mp4$' dist/release/SHA256SUMS >"$work/sums"; here_sums=$work/sums; }
if ! diff "$here_sums" "$other/dist/release/SHA256SUMS"; then
  echo "FAIL: the two builds differ (< here, > the clone)"
  exit 1
fi
if [ $cold = 0 ] && ! cmp build-host/velmora-capture "$other/build-host/velmora-capture"; then
  echo "FAIL: the two builds' capture tools differ, so their videos may"
  exit 1
fi
if [ $cold = 1 ]; then
  echo "ok: a clone in another folder with another home and cache built the same $(wc -l <"$here_sums") files, byte for byte"
else
  echo "ok: a clone in another folder with another home built the same $(wc -l <"$here_sums") archives and capture tool, byte for byte"
fi
