// OpenCV's DCT-II of a 1 x N matrix of CV_64F, in place, rescaled from orthonormal.
#include "bench/opencv_dct.h"

#include <cmath>
#include <cstdio>

#include <opencv2/core.hpp>

void OpencvDCT(double* values, std::int32_t N)
{
    // One thread for the whole process, set before the first transform: a peer of
    // single-threaded transforms.
    static const bool oneThread = (cv::setNumThreads(1), true);
    (void)oneThread;
    cv::Mat row(1, N, CV_64F, values);
    cv::dct(row, row);
    const double dc = std::sqrt(static_cast<double>(N));
    const double ac = std::sqrt(0.5 * N);
    values[0] = values[0] / dc;
    for (std::int32_t k = 1; k < N; ++k)
        values[k] = values[k] * ac;
}

const char* OpencvVersion()
{
    // The library's own numbers, those of the one linked, which may be newer than its headers;
    // as numbers, since its version string is a std::string of the C++ library OpenCV was
    // built with, which a build against another (libc++) cannot take.
    static char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", cv::getVersionMajor(), cv::getVersionMinor(),
                  cv::getVersionRevision());
    return version;
}
