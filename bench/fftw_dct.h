// FFTW's REDFT10 (its DCT-II), planned once per length and rescaled to this program's
// convention, for the scaling benchmark and its tests.
#ifndef BENCH_FFTW_DCT_H
#define BENCH_FFTW_DCT_H

#include <cstdint>

// One length's plan with its own input and output arrays (FFTW's aligned memory).
struct FftwDCT {
    std::int32_t N;
    double* in;
    double* out;
    void* plan;
};

// Plans REDFT10 of length N with FFTW_MEASURE (which times candidate plans, so it takes a
// while the first time a length is seen). False when FFTW cannot make the plan.
bool MakeFftwDCT(std::int32_t N, FftwDCT* fftw);
void ReleaseFftwDCT(FftwDCT* fftw);

// Drops what FFTW has learnt from earlier plans, so the next MakeFftwDCT measures afresh: for
// timing the planning itself. Plans already made are not affected.
void ForgetFftwWisdom();

// Copies values into the plan's input, runs it, and writes back X[0] = Y[0] / (2N),
// X[k] = Y[k] / 2: the coefficients SlowDCT and FastDCT give.
void RunFftwDCT(const FftwDCT& fftw, double* values);

// The library's own version text, with the instruction sets it was built for
// ("fftw-3.3.10-sse2-avx-avx2-avx2_128-avx512").
const char* FftwVersion();

#endif
