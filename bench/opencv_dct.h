// OpenCV's cv::dct on one row of doubles, single-threaded and rescaled to this program's
// convention, for the scaling benchmark and its tests.
#ifndef BENCH_OPENCV_DCT_H
#define BENCH_OPENCV_DCT_H

#include <cstdint>

// values[0..N-1] replaced by their DCT-II as SlowDCT and FastDCT give it; N even. cv::dct is
// orthonormal, Y[0] = sqrt(1/N) sum x[n], Y[k] = sqrt(2/N) sum x[n] cos(...), so
// X[0] = Y[0] / sqrt(N) and X[k] = Y[k] * sqrt(N/2). OpenCV makes its own tables in every call.
void OpencvDCT(double* values, std::int32_t N);

// The version of the OpenCV linked ("4.6.0").
const char* OpencvVersion();

#endif
