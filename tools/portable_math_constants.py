# Prints the constants and tables of base/portable_math.cpp, computed with 1600-bit arithmetic (mpmath).
from mpmath import mp, mpf, pi, log, exp, floor, nint
mp.prec = 1600

def hexd(v):
    return float(v).hex()

def trunc_bits(v, bits):
    # v truncated to `bits` significant bits
    e = int(floor(mp.log(abs(v), 2)))
    scale = mpf(2) ** (bits - 1 - e)
    return floor(v * scale) / scale

def split(v, bits, parts):
    out = []
    rest = v
    for _ in range(parts):
        p = trunc_bits(rest, bits)
        out.append(p)
        rest = rest - p
    out.append(mpf(float(rest)))
    return out

hp = pi / 2
print("pio2 parts", [hexd(p) for p in split(hp, 33, 3)])
print("2/pi", hexd(2 / pi))
h = mpf(float(hp)); print("pio2 dd", hexd(h), hexd(hp - h))
words = []
v = 2 / pi
for j in range(21):
    v = v * 2**64
    w = int(floor(v)); words.append(w); v -= w
print("2/pi words", ", ".join("0x%016x" % w for w in words))
l = log(2) / 32
print("ln2/32 parts", [hexd(p) for p in split(l, 37, 1)], "32/ln2", hexd(32 / log(2)))
print("ln2 parts", [hexd(p) for p in split(log(2), 42, 1)])
print("exp table")
for j in range(32):
    t = mpf(2) ** (mpf(j) / 32)
    hi = mpf(float(t)); print("    {%s, %s}," % (hexd(hi), hexd(t - hi)))
print("log table")
for i in range(128):
    lo = 1 + mpf(i) / 128
    hi = 1 + mpf(i + 1) / 128
    if i >= 53:
        lo /= 2; hi /= 2
    if i == 0 or i == 127:
        c = mpf(1)
    else:
        c = mpf(float(trunc_bits(2 / (lo + hi), 24)))
    t = -log(c)
    th = mpf(float(t))
    print("    {%s, %s, %s}," % (hexd(c), hexd(th), hexd(t - th)))
