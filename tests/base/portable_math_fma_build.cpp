// The portable math source compiled a second time, with FMA and AVX2 allowed, under other names.
#define portableSin fmaBuildSin
#define portableCos fmaBuildCos
#define portableTan fmaBuildTan
#define portableExp fmaBuildExp
#define portablePow fmaBuildPow
#define portablePow20 fmaBuildPow20
#define portablePow20Lanes fmaBuildPow20Lanes
#define portableCosLanes fmaBuildCosLanes
#include "base/portable_math.cpp"
