// The two DCT-II routines the benchmark compares.
//
// Both replace values[0..N-1] in place with
//   X[0] = (x[0] + ... + x[N-1]) / N
//   X[k] = sum_n x[n] * cos(pi * k * (2n+1) / (2N)),   1 <= k < N   (no other scaling)
// FFTW's REDFT10 and scipy's dct(type=2) give Y with X[0] = Y[0] / (2N), X[k] = Y[k] / 2.
//
// Each call acquires its own scratch and releases it before returning; neither keeps state.
// When a call cannot acquire its scratch, or is given a length it cannot transform, every
// value becomes NaN, so a failure can never pass for a result.
#ifndef DCT_DCT_H
#define DCT_DCT_H

#include <cstdint>

// The form both routines share: wherever a transform is passed, either one will do.
using Transform = void (*)(double* values, std::int32_t N);

// The defining sum: N*N cosines, any N >= 1.
//   double x[4] = {0, 1, 2, 3};  SlowDCT(x, 4);   // x = {1.5, -3.154322, ~1e-16, -0.22417076}
void SlowDCT(double* values, std::int32_t N);

// Lee's factorisation (Byeong Gi Lee, 1984): O(N log N), N a power of two.
// For N = 1 it returns at once, leaving values unchanged.
void FastDCT(double* values, std::int32_t N);

#endif
