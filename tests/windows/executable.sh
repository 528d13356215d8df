#!/usr/bin/env bash
# What velmora.exe is made of, read from the file: a 64-bit GUI program that imports only Windows'
# own libraries (so nothing needs to sit beside it), with its icon, version information and the
# manifest that makes it per-monitor DPI aware.
#   executable.sh path/to/velmora.exe
set -uo pipefail
exe=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$(x86_64-w64-mingw32-objdump -p "$exe") || { echo "FAIL: objdump cannot read $exe"; exit 1; }
grep -q '^Magic.*020b' <<<"$headers" || fail "not a 64-bit (PE32+) executable"
grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI program: $(grep '^Subsystem' <<<"$headers")"
# Libraries every Windows 10 and 11 has; a compiler runtime or SDL2 DLL would have to be shipped.
system='^(KERNEL32|msvcrt|ADVAPI32|GDI32|IMM32|ole32|OLEAUT32|SETUPAPI|SHELL32|USER32|VERSION|WINMM|RPCRT4|dinput8|CFGMGR32)\.dll$'
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
[ -n "$imports" ] || fail "no imported libraries found"
for dll in $imports; do
  grep -Eiq "$system" <<<"$dll" || fail "imports $dll, which is not part of Windows"
done

resources=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1) || fail "windres cannot read the resources"
grep -q 'RT_GROUP_ICON' <<<"$resources" || fail "no icon"
grep -q 'Has 7 elements' <<<"$resources" || fail "the icon does not hold its seven sizes (16 to 256 pixels)"
grep -q 'VALUE "ProductName", "Velmora"' <<<"$resources" || fail "no product name"
grep -Eq 'VALUE "ProductVersion", "[0-9]+\.[0-9]+\.[0-9]+"' <<<"$resources" || fail "no version"
grep -q 'VALUE "LegalCopyright", "Copyright' <<<"$resources" || fail "no copyright line"
grep -q 'RT_MANIFEST' <<<"$resources" || fail "no manifest"
grep -q '>PerMonitorV2</dpiAwareness>' <<<"$resources" || fail "the manifest does not ask for per-monitor DPI awareness"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "ok: 64-bit GUI program importing only $(echo $imports | wc -w) Windows libraries, with icon, version and DPI-aware manifest"
