// pocketfft's DCT-II (scipy.fft's engine, header-only C++), single-threaded and rescaled to
// this program's convention, for the scaling benchmark and its tests.
#ifndef BENCH_POCKETFFT_DCT_H
#define BENCH_POCKETFFT_DCT_H

#include <cstdint>

// values[0..N-1] replaced by their DCT-II as SlowDCT and FastDCT give it. pocketfft's
// unnormalised type 2 is scipy's dct(type=2), Y[k] = 2 sum x[n] cos(...), so X[0] = Y[0] / (2N)
// and X[k] = Y[k] / 2. Called as scipy calls it: the plan comes from pocketfft's own cache
// (made on a length's first call), its scratch is acquired in every call.
void PocketfftDCT(double* values, std::int32_t N);

#endif
