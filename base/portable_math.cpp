// Machine-independent sin, cos, tan, exp and pow: exact argument reduction, series kernels, tables.
#include "base/portable_math.h"
#include "base/portable_math_constants.h"
#include "base/wide_multiply.h"

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Everything below is IEEE double arithmetic with one rounding per operation (the build forbids
// fused multiply-add contraction and fast math), plus integer arithmetic on the bit patterns, so
// each function is the same sequence of correctly rounded operations on every machine. The
// constants were computed with 1600-bit arithmetic (see tools/portable_math_constants.py).

namespace {

struct DoubleDouble {
  double hi, lo;
};

// 2/pi's bits, 2^(j/32) and the logarithm table; the reduction and the kernels below use them.
struct LogEntry {
  double c;                 // about 1/m over the entry's interval of mantissas m
  double logInverseHi, logInverseLo;  // -log(c) in two parts
};

// 2/pi in 64-bit words after a word of zeros, bits of weight 2^-1, 2^-2, ... from the second word on.
constexpr uint64_t kTwoOverPiBits[] = {
    0x0000000000000000u, 0xa2f9836e4e441529u, 0xfc2757d1f534ddc0u, 0xdb6295993c439041u,
    0xfe5163abdebbc561u, 0xb7246e3a424dd2e0u, 0x06492eea09d1921cu, 0xfe1deb1cb129a73eu,
    0xe88235f52ebb4484u, 0xe99c7026b45f7e41u, 0x3991d639835339f4u, 0x9c845f8bbdf9283bu,
    0x1ff897ffde05980fu, 0xef2f118b5a0a6d1fu, 0x6d367ecf27cb09b7u, 0x4f463f669e5fea2du,
    0x7527bac7ebe5f17bu, 0x3d0739f78a5292eau, 0x6bfb5fb11f8d5d08u, 0x56033046fc7b6babu,
    0xf0cfbc209af4361du, 0xa9e391615ee61b08u,
};
constexpr DoubleDouble kExp2Table[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};
constexpr LogEntry kLogTable[128] = {
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.fa11ca0000000p-1, 0x1.7dc49e7810addp-7, 0x1.8494a240c11b8p-61},
    {0x1.f6310a0000000p-1, 0x1.3cea5df46a5c8p-6, -0x1.765a22a70ef09p-61},
    {0x1.f25f640000000p-1, 0x1.b9fc0afaf91a1p-6, 0x1.ea334206f1a7fp-65},
    {0x1.ee9c7e0000000p-1, 0x1.1b0db1b23da1ep-5, -0x1.b0d5f9e03d617p-59},
    {0x1.eae8060000000p-1, 0x1.58a5d6dc8e597p-5, -0x1.94a7fef11dcb5p-60},
    {0x1.e741aa0000000p-1, 0x1.95c836cc8e3f4p-5, 0x1.e683b0fa78541p-61},
    {0x1.e3a9160000000p-1, 0x1.d276d40db0c0dp-5, 0x1.ab90c02c69075p-59},
    {0x1.e01e000000000p-1, 0x1.075993598e4f1p-4, 0x1.80dcfdde71063p-59},
    {0x1.dca01c0000000p-1, 0x1.253f7250a148dp-4, 0x1.57ddaaf8491a9p-59},
    {0x1.d92f220000000p-1, 0x1.42edcd9a646f2p-4, -0x1.5f1582feaf49bp-58},
    {0x1.d5cac80000000p-1, 0x1.60658ad3750c4p-4, -0x1.188458ebcc614p-58},
    {0x1.d272ca0000000p-1, 0x1.7da76907b12cfp-4, -0x1.73b7eff915a12p-60},
    {0x1.cf26e40000000p-1, 0x1.9ab4340203427p-4, -0x1.212ecbf230d92p-60},
    {0x1.cbe6d80000000p-1, 0x1.b78c8efb0edecp-4, 0x1.043ecc42eaa63p-60},
    {0x1.c8b2640000000p-1, 0x1.d4314c86cb3d0p-4, -0x1.fde20cae36f29p-59},
    {0x1.c5894c0000000p-1, 0x1.f0a315a1162d5p-4, -0x1.320c8fec0edc6p-58},
    {0x1.c26b520000000p-1, 0x1.06715854a59a1p-3, 0x1.81639e1f2c216p-57},
    {0x1.bf583e0000000p-1, 0x1.14785c6e742bep-3, -0x1.4477d42daf5b9p-57},
    {0x1.bc4fd60000000p-1, 0x1.2266f328a5acep-3, 0x1.e47c0717be8bbp-61},
    {0x1.b951e20000000p-1, 0x1.303d74c647fddp-3, 0x1.6b5199274c898p-57},
    {0x1.b65e2e0000000p-1, 0x1.3dfc2c26cc62bp-3, -0x1.93a8d9e3256b5p-62},
    {0x1.b374840000000p-1, 0x1.4ba37269a55f0p-3, -0x1.f367d96839876p-57},
    {0x1.b094b20000000p-1, 0x1.593392e1820a2p-3, -0x1.21e8e43a85fb8p-57},
    {0x1.adbe860000000p-1, 0x1.66acdd8f2ada9p-3, 0x1.6480a2f90459cp-57},
    {0x1.aaf1d20000000p-1, 0x1.740f93fc037bap-3, 0x1.dfce1e9130fd3p-57},
    {0x1.a82e640000000p-1, 0x1.815c0f4435806p-3, -0x1.01f211b19569dp-57},
    {0x1.a574100000000p-1, 0x1.8e92902886d46p-3, -0x1.169d814e56763p-57},
    {0x1.a2c2a80000000p-1, 0x1.9bb36547dfb89p-3, -0x1.8a1c998d17394p-61},
    {0x1.a01a000000000p-1, 0x1.a8bed7c882f59p-3, -0x1.e8c223c36d496p-58},
    {0x1.9d79f00000000p-1, 0x1.b5b52128fb5d9p-3, -0x1.75e0cdedb93e7p-63},
    {0x1.9ae24e0000000p-1, 0x1.c2968890c18cbp-3, -0x1.6f6c364d84555p-64},
    {0x1.9852f00000000p-1, 0x1.cf6359209c5eep-3, 0x1.639a216c061e3p-57},
    {0x1.95cbb00000000p-1, 0x1.dc1bcdcabec8bp-3, 0x1.c34c632d8b75fp-57},
    {0x1.934c660000000p-1, 0x1.e8c02f32a5ac5p-3, -0x1.da7f986f27e60p-57},
    {0x1.90d4f00000000p-1, 0x1.f550ab24b7b58p-3, 0x1.717eb56eb1643p-59},
    {0x1.8e65260000000p-1, 0x1.00e6c8aed5042p-2, 0x1.ed6b6f35596f5p-57},
    {0x1.8bfce80000000p-1, 0x1.071b860cd590dp-2, 0x1.f1707f98133d5p-58},
    {0x1.899c0e0000000p-1, 0x1.0d46b90dab765p-2, -0x1.1189820965952p-56},
    {0x1.87427a0000000p-1, 0x1.136874dd3a8ddp-2, -0x1.90194bbc260bcp-56},
    {0x1.84f00c0000000p-1, 0x1.1980d34542370p-2, -0x1.10c2e4dad040fp-56},
    {0x1.82a4a00000000p-1, 0x1.1f8ffa248a2f3p-2, -0x1.49fdf99b6f5b1p-56},
    {0x1.8060180000000p-1, 0x1.2596011df763ap-2, -0x1.deed8ae041291p-59},
    {0x1.7e22540000000p-1, 0x1.2b93069389d36p-2, -0x1.f76b3f1d9a9b7p-56},
    {0x1.7beb380000000p-1, 0x1.31871fa544198p-2, -0x1.0d1aa5fff4482p-56},
    {0x1.79baa60000000p-1, 0x1.37726827fd863p-2, -0x1.6c589289f1453p-57},
    {0x1.7790800000000p-1, 0x1.3d54fd5c1f722p-2, -0x1.e326386a1c849p-56},
    {0x1.756cac0000000p-1, 0x1.432ef2f84e814p-2, -0x1.bc98b83e79d6fp-59},
    {0x1.734f0c0000000p-1, 0x1.490068ec009d2p-2, 0x1.c201e6ee8196ap-56},
    {0x1.7137860000000p-1, 0x1.4ec9758200275p-2, -0x1.7450d828f6d1ap-57},
    {0x1.6f26000000000p-1, 0x1.548a303add283p-2, -0x1.819c4d385db31p-57},
    {0x1.6d1a620000000p-1, 0x1.5a42ac334cfe4p-2, 0x1.b38694373d63fp-57},
    {0x1.6b14900000000p-1, 0x1.5ff308ea793dbp-2, -0x1.7c60de1bc6f0bp-57},
    {0x1.6914720000000p+0, -0x1.602d03fb091c0p-2, 0x1.5022d2e523acap-56},
    {0x1.6719f20000000p+0, -0x1.5a8ca9cfedf82p-2, -0x1.e73c004c12655p-58},
    {0x1.6524f80000000p+0, -0x1.54f430c7be1a7p-2, 0x1.659fb9add722fp-57},
    {0x1.63356a0000000p+0, -0x1.4f637a4fa97e9p-2, 0x1.c54ba46cafd94p-56},
    {0x1.614b360000000p+0, -0x1.49da7dbfcc41ap-2, -0x1.92cdaaef39fddp-56},
    {0x1.5f66420000000p+0, -0x1.44591a5939f2ep-2, 0x1.07929449f77d1p-56},
    {0x1.5d867c0000000p+0, -0x1.3edf45841683dp-2, -0x1.61d6805503b2ep-56},
    {0x1.5babcc0000000p+0, -0x1.396ce231bbf51p-2, -0x1.b4ea63072b644p-57},
    {0x1.59d61e0000000p+0, -0x1.3401ddfeecb8dp-2, 0x1.dfab316b31bdfp-57},
    {0x1.5805600000000p+0, -0x1.2e9e2b8e12286p-2, 0x1.e7dae5d9d17bep-58},
    {0x1.56397a0000000p+0, -0x1.2941aabd86b4bp-2, 0x1.0737d2e86cfb2p-56},
    {0x1.54725e0000000p+0, -0x1.23ec584deba46p-2, 0x1.69914b323a107p-57},
    {0x1.52aff40000000p+0, -0x1.1e9e1230899d0p-2, 0x1.50d431574bc47p-56},
    {0x1.50f22e0000000p+0, -0x1.1956d385bc2fap-2, -0x1.271d68d22dc07p-56},
    {0x1.4f38f60000000p+0, -0x1.14167e6767782p-2, -0x1.a3024d732193fp-56},
    {0x1.4d843a0000000p+0, -0x1.0edd001f7803bp-2, 0x1.55db645e98e11p-56},
    {0x1.4bd3ec0000000p+0, -0x1.09aa51766c693p-2, 0x1.001f861b26a0dp-56},
    {0x1.4a27fa0000000p+0, -0x1.047e5e31e83aap-2, -0x1.000d0a1e6cfc0p-57},
    {0x1.4880520000000p+0, -0x1.feb22276a07ccp-3, -0x1.a7de006adaa19p-57},
    {0x1.46dce20000000p+0, -0x1.f474a93cdf1e9p-3, -0x1.6b1b985c9a2c9p-57},
    {0x1.453d9e0000000p+0, -0x1.ea4448d84aaf3p-3, -0x1.63c6e5e4c4a36p-57},
    {0x1.43a2720000000p+0, -0x1.e020c5ca35a8ap-3, 0x1.d35c314701ae7p-58},
    {0x1.420b520000000p+0, -0x1.d60a15710350ep-3, -0x1.3c40ecfb308e3p-58},
    {0x1.40782c0000000p+0, -0x1.cc0005cdb3c24p-3, 0x1.40bc54ef080edp-59},
    {0x1.3ee8f40000000p+0, -0x1.c20289a17f9b3p-3, -0x1.6d1aa31edfb45p-57},
    {0x1.3d5d980000000p+0, -0x1.b8116beb8239fp-3, -0x1.241d55da33915p-57},
    {0x1.3bd60c0000000p+0, -0x1.ae2c9cc672b6dp-3, 0x1.78a4b685461d5p-57},
    {0x1.3a52420000000p+0, -0x1.a453fe366aaa2p-3, 0x1.22e216a9e8723p-58},
    {0x1.38d22c0000000p+0, -0x1.9a8770eeba9f9p-3, -0x1.f07d56d479b68p-57},
    {0x1.3755bc0000000p+0, -0x1.90c6d44fcbca4p-3, 0x1.bd781d85aaff9p-58},
    {0x1.35dce40000000p+0, -0x1.871206650e8eap-3, 0x1.5af9e726e81d0p-58},
    {0x1.34679a0000000p+0, -0x1.7d68fe72f5ab3p-3, -0x1.5be80a20c7057p-57},
    {0x1.32f5ce0000000p+0, -0x1.73cb8adcfd12dp-3, -0x1.84e5c59ceb9c0p-57},
    {0x1.3187740000000p+0, -0x1.6a39933bbd316p-3, -0x1.d231b0ce37246p-57},
    {0x1.301c820000000p+0, -0x1.60b30b8309461p-3, -0x1.316ccf0cb73cdp-57},
    {0x1.2eb4ea0000000p+0, -0x1.5737cbb818cddp-3, 0x1.89b28f2355c72p-57},
    {0x1.2d50a00000000p+0, -0x1.4dc7b817bc1c7p-3, -0x1.6d82b87518f61p-57},
    {0x1.2bef980000000p+0, -0x1.4462b3bc9b3b6p-3, -0x1.3eb19007120d3p-57},
    {0x1.2a91c80000000p+0, -0x1.3b08ae557f267p-3, -0x1.e1a26f3346f52p-61},
    {0x1.2937240000000p+0, -0x1.31b988e3a4ef6p-3, -0x1.19c5130422747p-57},
    {0x1.27dfa20000000p+0, -0x1.287531191ab33p-3, -0x1.8da64aa75f9a8p-59},
    {0x1.268b360000000p+0, -0x1.1f3b85d725ca4p-3, -0x1.bd7f5fa8c2cc2p-60},
    {0x1.2539d60000000p+0, -0x1.160c72ccb26ffp-3, 0x1.665a175bd3491p-57},
    {0x1.23eb780000000p+0, -0x1.0ce7e2bccc226p-3, -0x1.0da94b5944440p-58},
    {0x1.22a0120000000p+0, -0x1.03cdbf7d1ec0cp-3, 0x1.f1d2c8b30d9b8p-61},
    {0x1.2157980000000p+0, -0x1.f57bc799005dbp-4, 0x1.b361575007a38p-58},
    {0x1.2012000000000p+0, -0x1.e3706ee3047fbp-4, -0x1.09cb978023844p-58},
    {0x1.1ecf420000000p+0, -0x1.d1795f1219221p-4, 0x1.532d9ca9afa4ep-58},
    {0x1.1d8f560000000p+0, -0x1.bf9680f9fc9fcp-4, -0x1.b8d7724de6ee0p-61},
    {0x1.1c522e0000000p+0, -0x1.adc76595ae94cp-4, 0x1.d1629f529ef0ap-61},
    {0x1.1b17c60000000p+0, -0x1.9c0c2ba4d252ep-4, -0x1.ab85d2f52749dp-58},
    {0x1.19e0100000000p+0, -0x1.8a6460291db15p-4, 0x1.7d45ca21dc3ecp-58},
    {0x1.18ab080000000p+0, -0x1.78d01f23d82cep-4, -0x1.1794b0e70c647p-59},
    {0x1.1778a00000000p+0, -0x1.674ef19365971p-4, -0x1.94b9fb856049ep-60},
    {0x1.1648d40000000p+0, -0x1.55e0f0b0e030ap-4, 0x1.8dfb14009effep-58},
    {0x1.151b9a0000000p+0, -0x1.4485dc8dbdfa6p-4, -0x1.e9a3457d2d1b8p-58},
    {0x1.13f0e80000000p+0, -0x1.333d734183f00p-4, -0x1.892a635ea15dcp-58},
    {0x1.12c8b80000000p+0, -0x1.2207ac8785473p-4, 0x1.d81ffdaab4b92p-59},
    {0x1.11a3000000000p+0, -0x1.10e4433cae711p-4, 0x1.a4a5a8d197786p-58},
    {0x1.107fba0000000p+0, -0x1.ffa658bab8fe6p-5, -0x1.ca497826e453fp-64},
    {0x1.0f5ede0000000p+0, -0x1.dda87b667ebd4p-5, 0x1.56773b10e8b6ep-61},
    {0x1.0e40640000000p+0, -0x1.bbce97068f281p-5, -0x1.8b886d20438f4p-61},
    {0x1.0d24440000000p+0, -0x1.9a1851173dcbdp-5, -0x1.7d83b5fd795c2p-59},
    {0x1.0c0a780000000p+0, -0x1.7885892357793p-5, -0x1.a5ef60dabcdbap-59},
    {0x1.0af2f60000000p+0, -0x1.5715a1e03cdbfp-5, 0x1.66032ec5567f5p-60},
    {0x1.09ddba0000000p+0, -0x1.35c8b2ca13042p-5, 0x1.d9085d1ce7fbcp-59},
    {0x1.08caba0000000p+0, -0x1.149e18a00592bp-5, -0x1.ca67c40c88dc4p-65},
    {0x1.07b9f20000000p+0, -0x1.e72bccc13cd9fp-6, -0x1.db665acb49c07p-61},
    {0x1.06ab580000000p+0, -0x1.a55ee58c5be3bp-6, 0x1.454ecc9bca6b9p-66},
    {0x1.059eea0000000p+0, -0x1.63d615c690bd6p-6, 0x1.a0ed4d3ca1f1fp-60},
    {0x1.04949c0000000p+0, -0x1.228f827ea2d0ep-6, 0x1.06bfe19fe49f7p-60},
    {0x1.038c6a0000000p+0, -0x1.c3167ecc756a0p-7, 0x1.0fbe6e944c7d1p-61},
    {0x1.02864e0000000p+0, -0x1.4191be1682685p-7, -0x1.aa742df72c238p-61},
    {0x1.0182420000000p+0, -0x1.811fbe4585bf2p-8, 0x1.d01edefac3175p-63},
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr uint64_t kFractionMask = (uint64_t(1) << 52) - 1;

uint64_t bitsOf(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double fromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

double magnitude(double x) { return fromBits(bitsOf(x) & ~(uint64_t(1) << 63)); }

// 2^n for -1022 <= n <= 1023.
double powerOfTwo(int n) { return fromBits(uint64_t(n + 1023) << 52); }

// hi + lo == a + b exactly, with hi the rounded sum.
DoubleDouble twoSum(double a, double b) {
  double s = a + b;
  double bPart = s - a;
  return {s, (a - (s - bPart)) + (b - bPart)};
}

// The same for |a| >= |b| or a == 0, in three operations.
DoubleDouble fastTwoSum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// hi + lo == a * b exactly (Dekker: each factor split into halves of 26 bits, whose products are
// exact), for |a|, |b| below 2^995 and products far from underflow.
DoubleDouble twoProduct(double a, double b) {
  const double kSplit = 134217729.0;  // 2^27 + 1
  double ca = kSplit * a, aHi = ca - (ca - a), aLo = a - aHi;
  double cb = kSplit * b, bHi = cb - (cb - b), bLo = b - bHi;
  double p = a * b;
  return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

// ---- sin, cos, tan ----

// x = (4n + quadrant) pi/2 + hi + lo with |hi + lo| at most a hair above pi/4.
struct Reduction {
  double hi, lo;
  int quadrant;
};

constexpr double kPiOver2Hi = 0x1.921fb54442d18p+0, kPiOver2Lo = 0x1.1a62633145c07p-54;

// Cody and Waite: x - k pi/2 piece by piece. x - k piece1 is exact (the two are within a factor
// of 2); the next two subtractions keep their rounding errors, so the result carries about 150
// bits of pi/2, enough for the deepest cancellation a double below 1.6e6 can produce.
Reduction reduceMedium(double x) {
  double k = (x * kTwoOverPi + kRoundMagic) - kRoundMagic;
  double t = x - k * kPiOver2Piece1;
  DoubleDouble s = twoSum(t, -(k * kPiOver2Piece2));
  DoubleDouble s2 = twoSum(s.hi, -(k * kPiOver2Piece3));
  double tail = (s.lo + s2.lo) - k * kPiOver2Piece4;
  DoubleDouble r = twoSum(s2.hi, tail);
  return {r.hi, r.lo, static_cast<int>(static_cast<int64_t>(k) & 3)};
}

// 64 bits of 2/pi, of weights 2^-first down to 2^-(first + 63); weights 2^0 and above are zero.
// first >= -63.
uint64_t twoOverPiWindow(int first) {
  int offset = first - 1 + 64;
  int word = offset >> 6, shift = offset & 63;
  uint64_t w = kTwoOverPiBits[word] << shift;
  if (shift != 0) w |= kTwoOverPiBits[word + 1] >> (64 - shift);
  return w;
}

// Payne and Hanek, for finite |x| >= 2^20. With x = m 2^e (m a 53-bit integer), the bits of 2/pi
// of weight 2^-(e-1) and above only add multiples of 4 to x 2/pi, so a 192-bit window of 2/pi
// from there, times m, taken modulo 2^192, is x 2/pi modulo 4 in 2.190 fixed point, good to about
// 2^-137: the quadrant in its top two bits, the fraction below.
Reduction reduceLarge(double x) {
  uint64_t b = bitsOf(x);
  int e = static_cast<int>((b >> 52) & 0x7ff) - 1075;
  uint64_t m = (b & kFractionMask) | (uint64_t(1) << 52);
  WideProduct p0 = wideMultiply(m, twoOverPiWindow(e + 127));
  WideProduct p1 = wideMultiply(m, twoOverPiWindow(e + 63));
  WideProduct p2 = wideMultiply(m, twoOverPiWindow(e - 1));
  uint64_t y0 = p0.low;
  uint64_t y1 = p0.high + p1.low;
  uint64_t y2 = p1.high + p2.low + (y1 < p0.high ? 1 : 0);

  int quadrant = static_cast<int>(y2 >> 62);
  const uint64_t kFractionTop = (uint64_t(1) << 62) - 1;
  uint64_t a2 = y2 & kFractionTop, a1 = y1, a0 = y0;
  // A fraction of 1/2 or more belongs to the next quadrant: take 1 - fraction, negated.
  bool nextQuadrant = (a2 >> 61) != 0;
  if (nextQuadrant) {
    quadrant = (quadrant + 1) & 3;
    a0 = ~a0;
    a1 = ~a1;
    a2 = ~a2 & kFractionTop;
    if (++a0 == 0 && ++a1 == 0) ++a2;
  }
  if ((a2 | a1 | a0) == 0) return {0.0, 0.0, quadrant};
  // Normalise the 190-bit fraction so its leading one is bit 63 of a2.
  int shift = 0;
  while (a2 == 0) {
    a2 = a1;
    a1 = a0;
    a0 = 0;
    shift += 64;
  }
  int lead = __builtin_clzll(a2);
  if (lead != 0) {
    a2 = (a2 << lead) | (a1 >> (64 - lead));
    a1 = (a1 << lead) | (a0 >> (64 - lead));
  }
  shift += lead;
  // The top 106 bits as two exact doubles: fraction = (a2 a1 a0) 2^(-190 - shift).
  double hi = double(a2 >> 11) * powerOfTwo(-51 - shift);
  double lo = double(((a2 & 0x7ff) << 42) | (a1 >> 22)) * powerOfTwo(-104 - shift);
  DoubleDouble f = fastTwoSum(hi, lo);
  DoubleDouble p = twoProduct(f.hi, kPiOver2Hi);
  DoubleDouble r = fastTwoSum(p.hi, p.lo + (f.hi * kPiOver2Lo + f.lo * kPiOver2Hi));
  if (nextQuadrant) r = {-r.hi, -r.lo};
  if ((b >> 63) != 0) {
    r = {-r.hi, -r.lo};
    quadrant = (4 - quadrant) & 3;
  }
  return {r.hi, r.lo, quadrant};
}

Reduction reduce(double x) { return magnitude(x) < kMediumLimit ? reduceMedium(x) : reduceLarge(x); }

// sin(h + l) for |h + l| <= pi/4 and |l| <= ulp(h): h plus a correction under h/6, the second
// part using sin(h + l) = sin h + l cos h to first order.
DoubleDouble sinKernel(double h, double l) {
  double z = h * h;
  double series = kSin3 + z * (kSin5 + z * (kSin7 + z * (kSin9 + z * (kSin11 + z * (kSin13 +
                  z * (kSin15 + z * kSin17))))));
  double correction = (h * z) * series + l * (1.0 - 0.5 * z);
  return fastTwoSum(h, correction);
}

// cos(h + l) on the same range: 1 - h^2/2 with h^2 and the subtraction kept exact, since that
// term carries the result's last bits, then the small series and -l sin h.
DoubleDouble cosKernel(double h, double l) {
  DoubleDouble z = twoProduct(h, h);
  double half = 0.5 * z.hi;
  double w = 1.0 - half;
  double wError = ((1.0 - w) - half) - 0.5 * z.lo;
  double y = z.hi;
  double series = kCos4 + y * (kCos6 + y * (kCos8 + y * (kCos10 + y * (kCos12 + y * (kCos14 +
                  y * (kCos16 + y * kCos18))))));
  double correction = wError + ((y * y) * series - h * l);
  return fastTwoSum(w, correction);
}

// a / b from two double-doubles, rounded once at the end: the quotient, then the exact remainder
// a - q b over b.
double divide(DoubleDouble a, DoubleDouble b) {
  double q = a.hi / b.hi;
  DoubleDouble qb = twoProduct(q, b.hi);
  double remainder = (((a.hi - qb.hi) - qb.lo) + a.lo) - q * b.lo;
  return q + remainder / b.hi;
}

// ---- exp and pow ----

constexpr double kThirtyTwoOverLn2 = 0x1.71547652b82fep+5;
// ln2/32 in a piece of 37 bits (k times it is exact for |k| < 2^16) and a rounded rest.
constexpr double kLn2Over32Piece1 = 0x1.62e42fefa0000p-6, kLn2Over32Piece2 = 0x1.cf79abc9e3b3ap-45;
// ln2 in a piece of 42 bits (e times it is exact for |e| < 2^11) and a rounded rest.
constexpr double kLn2Piece1 = 0x1.62e42fefa3800p-1, kLn2Piece2 = 0x1.ef35793c76730p-45;
// Beyond these, e^x overflows or rounds to zero.
constexpr double kExpOverflow = 710.0, kExpUnderflow = -746.0;

// e^(x + xLow) for kExpUnderflow <= x <= kExpOverflow and |xLow| well below |x| ulp-wise.
// e^x = 2^n 2^(j/32) e^r with k = 32 n + j = round(x 32/ln2) and |r| <= ln2/64; e^r - 1 by its
// Taylor series to the r^7 term, whose first omitted term is below 2^-66.
double expCore(double x, double xLow) {
  double kd = (x * kThirtyTwoOverLn2 + kRoundMagic) - kRoundMagic;
  int k = static_cast<int>(kd);
  double r = ((x - kd * kLn2Over32Piece1) - kd * kLn2Over32Piece2) + xLow;
  double series = 0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720 + r * (1.0 / 5040)))));
  double em1 = r + (r * r) * series;
  int j = k & 31;
  int n = (k - j) / 32;
  const DoubleDouble& t = kExp2Table[j];
  double v = t.hi + (t.lo + t.hi * em1);  // in [0.98, 2)
  // Scale by 2^n without overflowing a factor early; only the last product rounds.
  if (n > 1023) return v * powerOfTwo(n - 1) * 2.0;
  if (n < -1022) return v * powerOfTwo(n + 200) * powerOfTwo(-200);
  return v * powerOfTwo(n);
}

// log x for finite x > 0 as a double-double good to about 2^-75 of the result.
// x = 2^e m with m in [0.7, 1.4), so e != 0 keeps the result away from zero; the table's c, close
// to 1/m, is exactly 1 around m = 1, so that x near 1 loses nothing. Then
// log x = e ln2 - log c + log(1 + u) with u = m c - 1 exact and |u| < 2^-7, the last by its Taylor
// series to the u^11 term.
DoubleDouble logCore(double x) {
  uint64_t b = bitsOf(x);
  int e = 0;
  if (b < (uint64_t(1) << 52)) {  // subnormal
    b = bitsOf(x * 0x1p54);
    e = -54;
  }
  e += static_cast<int>(b >> 52) - 1023;
  int index = static_cast<int>((b >> 45) & 127);
  // Mantissas from 1 + 53/128 (just below sqrt 2) on are halved.
  uint64_t exponentBits = 1023;
  if (index >= 53) {
    exponentBits = 1022;
    ++e;
  }
  double m = fromBits((b & kFractionMask) | (exponentBits << 52));
  const LogEntry& t = kLogTable[index];
  DoubleDouble mc = twoProduct(m, t.c);
  DoubleDouble u = twoSum(mc.hi - 1.0, mc.lo);  // mc.hi - 1 is exact: mc.hi is near 1
  DoubleDouble u2 = twoProduct(u.hi, u.hi);
  double halfSquareHi = 0.5 * u2.hi;
  double halfSquareLo = 0.5 * u2.lo + u.hi * u.lo;
  double v = u.hi;
  double series = 1.0 / 3 - v * (1.0 / 4 - v * (1.0 / 5 - v * (1.0 / 6 - v * (1.0 / 7 - v * (1.0 / 8 -
                  v * (1.0 / 9 - v * (1.0 / 10 - v * (1.0 / 11))))))));
  double cubic = (v * u2.hi) * series;
  double ed = e;
  DoubleDouble s1 = twoSum(ed * kLn2Piece1, t.logInverseHi);
  DoubleDouble s2 = twoSum(s1.hi, u.hi);
  DoubleDouble s3 = twoSum(s2.hi, -halfSquareHi);
  double small = ed * kLn2Piece2 + t.logInverseLo + u.lo - halfSquareLo + cubic;
  return twoSum(s3.hi, ((s1.lo + s2.lo) + s3.lo) + small);
}

enum class IntegerKind { None, Odd, Even };

// Whether a finite y is an integer, and which parity, from its bits.
IntegerKind integerKind(double y) {
  if (y == 0) return IntegerKind::Even;
  uint64_t b = bitsOf(y);
  int e = static_cast<int>((b >> 52) & 0x7ff) - 1023;
  if (e < 0) return IntegerKind::None;
  if (e >= 53) return IntegerKind::Even;
  uint64_t m = (b & kFractionMask) | (uint64_t(1) << 52);
  int fractionBits = 52 - e;
  if ((m & ((uint64_t(1) << fractionBits) - 1)) != 0) return IntegerKind::None;
  return ((m >> fractionBits) & 1) != 0 ? IntegerKind::Odd : IntegerKind::Even;
}

}  // namespace

double portableSin(double x) {
  double ax = magnitude(x);
  if (!(ax < kInfinity)) return x - x;  // NaN for NaN and infinities
  if (ax < kTiny) return x;
  if (ax <= kPiOver4) return sinKernel(x, 0.0).hi;
  Reduction r = reduce(x);
  switch (r.quadrant) {
    case 0: return sinKernel(r.hi, r.lo).hi;
    case 1: return cosKernel(r.hi, r.lo).hi;
    case 2: return -sinKernel(r.hi, r.lo).hi;
    default: return -cosKernel(r.hi, r.lo).hi;
  }
}

double portableCos(double x) {
  double ax = magnitude(x);
  if (!(ax < kInfinity)) return x - x;
  if (ax < kTiny) return 1.0;
  if (ax <= kPiOver4) return cosKernel(x, 0.0).hi;
  Reduction r = reduce(x);
  switch (r.quadrant) {
    case 0: return cosKernel(r.hi, r.lo).hi;
    case 1: return -sinKernel(r.hi, r.lo).hi;
    case 2: return -cosKernel(r.hi, r.lo).hi;
    default: return sinKernel(r.hi, r.lo).hi;
  }
}

double portableTan(double x) {
  double ax = magnitude(x);
  if (!(ax < kInfinity)) return x - x;
  if (ax < kTiny) return x;
  Reduction r = ax <= kPiOver4 ? Reduction{x, 0.0, 0} : reduce(x);
  DoubleDouble s = sinKernel(r.hi, r.lo), c = cosKernel(r.hi, r.lo);
  // tan(r + pi/2) = -cos r / sin r
  return (r.quadrant & 1) != 0 ? -divide(c, s) : divide(s, c);
}

double portableExp(double x) {
  if (x != x) return x + x;
  if (x > kExpOverflow) return kInfinity;
  if (x < kExpUnderflow) return 0.0;
  return expCore(x, 0.0);
}

double portablePow(double x, double y) {
  if (y == 0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  double ax = magnitude(x), ay = magnitude(y);
  bool xNegative = (bitsOf(x) >> 63) != 0;  // -0 included
  if (ay == kInfinity) {
    if (ax == 1.0) return 1.0;  // x == -1
    return (ax > 1.0) == (y > 0) ? kInfinity : 0.0;
  }
  IntegerKind kind = integerKind(y);
  bool oddPower = kind == IntegerKind::Odd;
  if (ax == 0.0) {
    if (y < 0) return oddPower ? 1.0 / x : kInfinity;  // 1/x keeps the sign of zero
    return oddPower ? x : 0.0;
  }
  if (ax == kInfinity) {
    double r = y < 0 ? 0.0 : kInfinity;
    return xNegative && oddPower ? -r : r;
  }
  if (xNegative && kind == IntegerKind::None) return (x - x) / (x - x);  // NaN
  double r;
  if (ax == 1.0) {
    r = 1.0;  // x == -1
  } else if (ay >= 0x1p64) {
    // |y log x| >= 2^64 2^-53 for every other x: far beyond either limit.
    r = (ax > 1.0) == (y > 0) ? kInfinity : 0.0;
  } else {
    DoubleDouble l = logCore(ax);
    DoubleDouble p = twoProduct(y, l.hi);
    double pLow = p.lo + y * l.lo;
    if (p.hi > kExpOverflow) {
      r = kInfinity;
    } else if (p.hi < kExpUnderflow) {
      r = 0.0;
    } else {
      r = expCore(p.hi, pLow);
    }
  }
  return xNegative && oddPower ? -r : r;
}

// Five products make x^20 with at most 19 roundings of 2^-53 each, so the exact power lies within
// 2^-48 of p (relatively), and portablePow's double within 1 ulp of that. Where the float that p
// rounds to is the same across a far wider band (2^-45 each side), both round to that float too.
// Nearer a float's rounding boundary (about one x in a million) portablePow decides. Below 2^-8
// the power is under 2^-160 and rounds to zero either way; products there may underflow to
// subnormals, whose error is larger, but so small that the band test still gives zero.
float portablePow20(float x) {
  double d = x;
  double p2 = d * d, p4 = p2 * p2, p5 = p4 * d, p10 = p5 * p5, p20 = p10 * p10;
  constexpr double kBand = 0x1p-45;
  float low = static_cast<float>(p20 * (1.0 - kBand));
  float high = static_cast<float>(p20 * (1.0 + kBand));
  if (low == high) return static_cast<float>(p20);
  return static_cast<float>(portablePow(d, 20.0));
}

#if defined(__SSE2__)
namespace {

__m128d pow20Of(__m128d d) {
  __m128d p2 = _mm_mul_pd(d, d), p4 = _mm_mul_pd(p2, p2), p5 = _mm_mul_pd(p4, d);
  __m128d p10 = _mm_mul_pd(p5, p5);
  return _mm_mul_pd(p10, p10);
}

// Lanes 0 and 1 from low, 2 and 3 from high, each rounded to float once.
__m128 floats(__m128d low, __m128d high) {
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// The double-double helpers, the reduction and the kernels above, lane by lane, each operation
// the same as there.
struct DoubleDoubleLanes {
  __m128d hi, lo;
};

inline __m128d negated(__m128d x) { return _mm_xor_pd(x, _mm_set1_pd(-0.0)); }

inline DoubleDoubleLanes twoSumLanes(__m128d a, __m128d b) {
  const __m128d s = _mm_add_pd(a, b);
  const __m128d bPart = _mm_sub_pd(s, a);
  return {s, _mm_add_pd(_mm_sub_pd(a, _mm_sub_pd(s, bPart)), _mm_sub_pd(b, bPart))};
}

inline DoubleDoubleLanes twoProductLanes(__m128d a, __m128d b) {
  const __m128d split = _mm_set1_pd(134217729.0);
  const __m128d ca = _mm_mul_pd(split, a), aHi = _mm_sub_pd(ca, _mm_sub_pd(ca, a));
  const __m128d aLo = _mm_sub_pd(a, aHi);
  const __m128d cb = _mm_mul_pd(split, b), bHi = _mm_sub_pd(cb, _mm_sub_pd(cb, b));
  const __m128d bLo = _mm_sub_pd(b, bHi);
  const __m128d p = _mm_mul_pd(a, b);
  __m128d lo = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(aHi, bHi), p), _mm_mul_pd(aHi, bLo));
  lo = _mm_add_pd(_mm_add_pd(lo, _mm_mul_pd(aLo, bHi)), _mm_mul_pd(aLo, bLo));
  return {p, lo};
}

// c0 + y (c1 + y (c2 + ...)), innermost first.
template <int kCount>
inline __m128d hornerLanes(__m128d y, const double (&c)[kCount]) {
  __m128d r = _mm_set1_pd(c[kCount - 1]);
  for (int i = kCount - 2; i >= 0; --i) r = _mm_add_pd(_mm_set1_pd(c[i]), _mm_mul_pd(y, r));
  return r;
}

constexpr double kSinSeries[] = {kSin3, kSin5, kSin7, kSin9, kSin11, kSin13, kSin15, kSin17};
constexpr double kCosSeries[] = {kCos4, kCos6, kCos8, kCos10, kCos12, kCos14, kCos16, kCos18};

inline __m128d sinKernelLanes(__m128d h, __m128d l) {
  const __m128d z = _mm_mul_pd(h, h);
  const __m128d series = hornerLanes(z, kSinSeries);
  const __m128d correction =
      _mm_add_pd(_mm_mul_pd(_mm_mul_pd(h, z), series),
                 _mm_mul_pd(l, _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), z))));
  return _mm_add_pd(h, correction);
}

inline __m128d cosKernelLanes(__m128d h, __m128d l) {
  const DoubleDoubleLanes z = twoProductLanes(h, h);
  const __m128d one = _mm_set1_pd(1.0), half = _mm_mul_pd(_mm_set1_pd(0.5), z.hi);
  const __m128d w = _mm_sub_pd(one, half);
  const __m128d wError = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(one, w), half),
                                    _mm_mul_pd(_mm_set1_pd(0.5), z.lo));
  const __m128d y = z.hi;
  const __m128d series = hornerLanes(y, kCosSeries);
  const __m128d correction =
      _mm_add_pd(wError, _mm_sub_pd(_mm_mul_pd(_mm_mul_pd(y, y), series), _mm_mul_pd(h, l)));
  return _mm_add_pd(w, correction);
}

// Where the mask is set, a; elsewhere b.
inline __m128d select(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

}  // namespace

__m128d portableCosLanes(__m128d x) {
  const __m128d ax = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
  // reduceMedium
  const __m128d roundMagic = _mm_set1_pd(kRoundMagic);
  const __m128d k =
      _mm_sub_pd(_mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(kTwoOverPi)), roundMagic), roundMagic);
  const __m128d t = _mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(kPiOver2Piece1)));
  const DoubleDoubleLanes s = twoSumLanes(t, negated(_mm_mul_pd(k, _mm_set1_pd(kPiOver2Piece2))));
  const DoubleDoubleLanes s2 =
      twoSumLanes(s.hi, negated(_mm_mul_pd(k, _mm_set1_pd(kPiOver2Piece3))));
  const __m128d tail =
      _mm_sub_pd(_mm_add_pd(s.lo, s2.lo), _mm_mul_pd(k, _mm_set1_pd(kPiOver2Piece4)));
  const DoubleDoubleLanes r = twoSumLanes(s2.hi, tail);
  // k is below 2^20 here, so its 32-bit conversion is exact.
  const __m128i kLanes = _mm_shuffle_epi32(_mm_cvttpd_epi32(k), _MM_SHUFFLE(1, 1, 0, 0));
  __m128i quadrant = _mm_and_si128(kLanes, _mm_set1_epi32(3));

  // Up to pi/4 the kernels take x itself, as in quadrant 0.
  const __m128d small = _mm_cmple_pd(ax, _mm_set1_pd(kPiOver4));
  const __m128d h = select(small, x, r.hi), l = _mm_andnot_pd(small, r.lo);
  quadrant = _mm_andnot_si128(_mm_castpd_si128(small), quadrant);

  const __m128d sine = sinKernelLanes(h, l), cosine = cosKernelLanes(h, l);
  // Quadrants 1 and 3 take the sine, 1 and 2 are negated.
  const __m128d odd = _mm_castsi128_pd(
      _mm_cmpeq_epi32(_mm_and_si128(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const __m128d flip = _mm_castsi128_pd(_mm_cmpeq_epi32(
      _mm_and_si128(_mm_add_epi32(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(2)),
      _mm_set1_epi32(2)));
  __m128d result = select(odd, sine, cosine);
  result = _mm_xor_pd(result, _mm_and_pd(flip, _mm_set1_pd(-0.0)));
  result = select(_mm_cmplt_pd(ax, _mm_set1_pd(kTiny)), _mm_set1_pd(1.0), result);

  // Not finite (a NaN fails the comparison) or past the short reduction: the plain form.
  const int plain = _mm_movemask_pd(_mm_cmpnlt_pd(ax, _mm_set1_pd(kMediumLimit)));
  if (plain != 0) {
    alignas(16) double in[2], out[2];
    _mm_store_pd(in, x);
    _mm_store_pd(out, result);
    for (int i = 0; i < 2; ++i)
      if ((plain >> i) & 1) out[i] = portableCos(in[i]);
    result = _mm_load_pd(out);
  }
  return result;
}

__m128 portablePow20Lanes(__m128 x) {
  constexpr double kBand = 0x1p-45;
  const __m128d below = _mm_set1_pd(1.0 - kBand), above = _mm_set1_pd(1.0 + kBand);
  const __m128d a = pow20Of(_mm_cvtps_pd(x)), b = pow20Of(_mm_cvtps_pd(_mm_movehl_ps(x, x)));
  const __m128 low = floats(_mm_mul_pd(a, below), _mm_mul_pd(b, below));
  const __m128 high = floats(_mm_mul_pd(a, above), _mm_mul_pd(b, above));
  __m128 result = floats(a, b);
  // A lane whose power is in doubt (or NaN) takes the scalar form's general power.
  const int doubtful = _mm_movemask_ps(_mm_cmpneq_ps(low, high));
  if (doubtful != 0) {
    alignas(16) float in[4], out[4];
    _mm_store_ps(in, x);
    _mm_store_ps(out, result);
    for (int k = 0; k < 4; ++k)
      if ((doubtful >> k) & 1) out[k] = portablePow20(in[k]);
    result = _mm_load_ps(out);
  }
  return result;
}
#endif

float portableSin(float x) { return static_cast<float>(portableSin(static_cast<double>(x))); }
float portableCos(float x) { return static_cast<float>(portableCos(static_cast<double>(x))); }
float portableTan(float x) { return static_cast<float>(portableTan(static_cast<double>(x))); }
float portableExp(float x) { return static_cast<float>(portableExp(static_cast<double>(x))); }
float portablePow(float x, float y) {
  return static_cast<float>(portablePow(static_cast<double>(x), static_cast<double>(y)));
}
