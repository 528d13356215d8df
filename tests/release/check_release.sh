#!/usr/bin/env bash
# What ./build.sh release wrote, read from dist/release/ and the builds beside it: each archive
# holds exactly its files under its versioned folder; the notices in it are what the linker's map
# of its program gives today (so every linked library has one); the version is the project's
# everywhere; no file names a folder of this machine; the video lists the seven scenes; the sums
# match; the Linux demo needs nothing newer than glibc 2.31.
#   check_release.sh        from the top of the checkout, after ./build.sh release
set -uo pipefail
cd "$(dirname "$0")/../.."
# Archive entries are in byte order, as sort gives them only in the C locale.
export LC_ALL=C
out=dist/release
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names="SHA256SUMS velmora-$version-linux-x86_64.tar.gz velmora-$version-web.zip velmora-$version-windows-x86_64.zip"
video=$(cd "$out" && ls velmora-"$version"-*.mp4 2>/dev/null)
[ "$(cd "$out" && ls | tr '\n' ' ')" = "$(echo $names $video | tr ' ' '\n' | sort | tr '\n' ' ')" ] ||
  fail "dist/release holds $(cd "$out" && ls | tr '\n' ' '), not the four files, a video and the sums"

echo "== contents"
# contents ARCHIVE TOP FILE...: the archive holds exactly TOP/FILE for each FILE.
contents() {
  local archive=$1 top=$2 listed
  shift 2
  case $archive in
    *.zip) listed=$(unzip -Z1 "$out/$archive") ;;
    *.tar.gz) listed=$(tar -tzf "$out/$archive") ;;
  esac
  [ "$listed" = "$(printf "$top/%s\n" "$@" | sort)" ] || fail "$archive holds: $(echo $listed)"
  mkdir -p "$work/$top"
  case $archive in
    *.zip) unzip -q -o "$out/$archive" -d "$work" ;;
    *.tar.gz) tar -xzf "$out/$archive" -C "$work" ;;
  esac
}
windows=velmora-$version-windows-x86_64 linux=velmora-$version-linux-x86_64 web=velmora-$version-web
contents "$windows.zip" "$windows" LICENSE README.txt THIRD-PARTY-NOTICES.txt velmora.exe
contents "$linux.tar.gz" "$linux" LICENSE README.txt THIRD-PARTY-NOTICES.txt velmora velmora.desktop velmora.png
page=$(cd dist/web && find . -type f | sed 's|^\./||')
# shellcheck disable=SC2086 # the page's file names have no spaces
contents "$web.zip" "$web" LICENSE THIRD-PARTY-NOTICES.txt $page
cmp -s "$work/$windows/velmora.exe" dist/windows/velmora.exe || fail "the zip's velmora.exe is not dist/windows/'s"
cmp -s "$work/$linux/velmora" build-linux/velmora || fail "the tar's velmora is not build-linux/'s"
for f in $page; do cmp -s "$work/$web/$f" "dist/web/$f" || fail "the web zip's $f is not dist/web/'s"; done
[ -x "$work/$linux/velmora" ] || fail "velmora is not executable in the tar"
for d in "$windows" "$linux" "$web"; do
  cmp -s "$work/$d/LICENSE" LICENSE || fail "$d/LICENSE is not the repository's"
done
grep -q '^Exec=.*velmora' "$work/$linux/velmora.desktop" && grep -q '^Icon=velmora$' "$work/$linux/velmora.desktop" ||
  fail "velmora.desktop does not start velmora with its icon"
file "$work/$linux/velmora.png" | grep -q 'PNG image data, 256 x 256' || fail "velmora.png is not a 256 x 256 PNG"

echo "== notices against what is linked"
# notices NAME MAP [LIBRARY...]: the archive's notices are what the map gives now, names and all.
notices() {
  local name=$1 map=$2 shipped=$3
  shift 3
  local title
  title=$(head -1 "$shipped" | sed 's/^Third-party notices for //')
  if ! tools/release/notices.py "$work/$name.notices" --map "$map" --title "$title" "$@" 2>"$work/$name.err"; then
    fail "$name: $(cat "$work/$name.err")"
  elif ! cmp -s "$work/$name.notices" "$shipped"; then
    fail "$name: the shipped notices are not those of what the program links"
  fi
  for component in "Comfortaa" ; do
    grep -q "^- $component" "$shipped" || fail "$name: no notice for $component"
  done
  grep -q 'SIL OPEN FONT LICENSE' "$shipped" || fail "$name: no text of the font's licence"
}
windows_libraries=$(tools/windows/build-libraries.sh 2>/dev/null)
# shellcheck disable=SC2086 # cache folders without spaces
notices windows build-windows/velmora.map "$work/$windows/THIRD-PARTY-NOTICES.txt" --libraries ${windows_libraries//;/ }
for c in SDL2 libopenmpt "mingw-w64 runtime and winpthreads" "GCC runtime libraries"; do
  grep -q "^- $c" "$work/$windows/THIRD-PARTY-NOTICES.txt" || fail "the Windows notices do not name $c"
done
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$work/$windows/THIRD-PARTY-NOTICES.txt" ||
  fail "the Windows notices lack the GCC runtime's exception"
cmp -s "$work/$linux/THIRD-PARTY-NOTICES.txt" build-linux/THIRD-PARTY-NOTICES.txt ||
  fail "the Linux notices are not those made with its build"
for c in SDL2 libopenmpt "GCC runtime libraries" "GNU C Library"; do
  grep -q "^- $c" "$work/$linux/THIRD-PARTY-NOTICES.txt" || fail "the Linux notices do not name $c"
done
notices web build-web/velmora.trace "$work/$web/THIRD-PARTY-NOTICES.txt" \
  --map build-web-scalar/velmora.trace --libraries "${XDG_CACHE_HOME:-$HOME/.cache}/velmora/wasm/libopenmpt-0.6.9"
for c in libopenmpt "Emscripten's C and C++ libraries"; do
  grep -q "^- $c" "$work/$web/THIRD-PARTY-NOTICES.txt" || fail "the web notices do not name $c"
done

echo "== what the programs need"
tests/windows/executable.sh "$work/$windows/velmora.exe" >"$work/exe.txt" || fail "velmora.exe: $(cat "$work/exe.txt")"
needed=$(objdump -p "$work/$linux/velmora" | sed -n 's/^\s*NEEDED\s*//p' | tr '\n' ' ')
for lib in $needed; do
  case $lib in
    libc.so.6|libm.so.6|libdl.so.2|libpthread.so.0|librt.so.1|libX11.so.6|ld-linux-x86-64.so.2) ;;
    *) fail "velmora needs $lib, which a desktop may not have" ;;
  esac
done
newest=$(objdump -T "$work/$linux/velmora" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
printf '%s\n' "$newest" GLIBC_2.31 | sort -CV || fail "velmora needs $newest, newer than glibc 2.31"

echo "== the version"
resources=$(x86_64-w64-mingw32-windres -i "$work/$windows/velmora.exe" -O rc 2>&1)
grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" || fail "the exe's version is not $version"
grep -q "<title>Velmora $version</title>" "$work/$web/index.html" || fail "the page does not show $version"
[ "$(build-host/velmora-capture --version)" = "velmora-capture $version" ] ||
  fail "velmora-capture --version says $(build-host/velmora-capture --version)"
grep -q "Velmora $version" "$work/$windows/README.txt" "$work/$linux/README.txt" || fail "a README lacks the version"

echo "== no folder of this machine"
for f in "$work/$windows/velmora.exe" "$work/$linux/velmora" "$work/$web"/*; do
  for folder in "$PWD" "$HOME"; do
    grep -aqF "$folder/" "$f" && fail "$(basename "$f") names $folder"
  done
done

echo "== the video's chapters"
for scene in "Opening" "Orbiting discs" "Trees and tower" "Cloud floor" "Slab wave" "Dented ball" "Cube lattice"; do
  grep -aqF "$scene" "$out/$video" || fail "the video has no chapter \"$scene\""
done

echo "== the sums"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(cut -d' ' -f3 "$out/SHA256SUMS" | sort | tr '\n' ' ')" = "$(echo $names $video | tr ' ' '\n' | grep -v SHA256SUMS | sort | tr '\n' ' ')" ] ||
  fail "SHA256SUMS does not list every file"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: $(cd "$out" && ls | wc -l) files with their contents, notices, version $version and sums"
