#!/usr/bin/env bash
# No fused multiply-add instruction in our libraries, whatever the compiler was allowed: one rounds
# a product and a sum once where the formula rounds twice, so a frame drawn with it differs. The
# disassembly of each library is searched for every fused form of x86 (FMA3, FMA4, AVX-512) and of
# 64-bit ARM (scalar, vector, complex and widening). Prints each one found, with its function.
#   no_fused_multiply_add.sh OBJDUMP LIBRARY.a ...
set -uo pipefail
objdump=$1
shift
fused='^(vfn?m(add|sub)[a-z0-9]*|fn?madd|fn?msub|fml[as][a-z0-9]*|fcmla|bfml[a-z0-9]*)$'
found=0
for library in "$@"; do
  hits=$("$objdump" -d --no-show-raw-insn "$library" | awk -v fused="$fused" '
    /^[0-9a-f]+ <.*>:$/ { function_name = $2 }
    /^ *[0-9a-f]+:/ && $2 ~ fused { print function_name, $2; count++ }
    END { exit count > 0 ? 1 : 0 }') || {
    echo "FAIL: $(basename "$library") holds fused multiply-add instructions:"
    echo "$hits" | sort | uniq -c | head -20
    found=1
  }
done
[ $found -eq 0 ] && echo "ok: no fused multiply-add instruction in $# libraries"
exit $found
