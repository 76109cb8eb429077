// The long double references the scaling benchmark's accuracy rows and the tests measure the
// transforms against, and the relative L2 error.
#ifndef BENCH_ACCURACY_REFERENCE_H
#define BENCH_ACCURACY_REFERENCE_H

#include <cstdint>

// The DCT-II of x in this program's convention, in long double, by Lee's algorithm with every
// table entry straight from its angle; N a power of two. O(N log N), so it reaches large N.
// Its own error is near long double rounding (about 1e-19), far below double's 1.1e-16.
void LongDoubleLeeDCT(const double* x, std::int32_t N, long double* X);

// The defining sum in long double, each angle's multiple of pi / (2N) reduced exactly,
// k (2n+1) mod 4N, before the cosine, so it carries none of the angle rounding the transforms
// under test have. O(N^2): the check on LongDoubleLeeDCT, and on both transforms, at small N.
void LongDoubleDirectDCT(const double* x, std::int32_t N, long double* X);

// sqrt(sum (X - reference)^2) / sqrt(sum reference^2), the benchFFT forward-error measure.
double RelativeL2Error(const double* X, const long double* reference, std::int32_t N);

#endif
