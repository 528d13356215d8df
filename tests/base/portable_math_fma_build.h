// The portable math functions under other names, from a copy compiled with FMA and AVX2 allowed.
#pragma once

double fmaBuildSin(double x);
double fmaBuildCos(double x);
double fmaBuildTan(double x);
double fmaBuildExp(double x);
double fmaBuildPow(double x, double y);
float fmaBuildSin(float x);
float fmaBuildCos(float x);
float fmaBuildTan(float x);
float fmaBuildExp(float x);
float fmaBuildPow(float x, float y);
float fmaBuildPow20(float x);
