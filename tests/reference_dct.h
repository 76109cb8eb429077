// A long double DCT-II in the program's convention, for checking both transforms.
#ifndef TESTS_REFERENCE_DCT_H
#define TESTS_REFERENCE_DCT_H

#include <cmath>
#include <cstdint>
#include <vector>

// Each angle's multiple of pi / (2N) is reduced exactly, k(2n+1) mod 4N, before the cosine,
// so the reference carries none of the angle rounding the transforms under test have.
inline std::vector<long double> ReferenceDCT(const double* x, std::int32_t N)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> X(static_cast<std::size_t>(N));
    for (std::int64_t k = 0; k < N; ++k) {
        long double sum = 0;
        for (std::int64_t n = 0; n < N; ++n) {
            const std::int64_t m = k * (2 * n + 1) % (4 * N);
            sum += x[n] * std::cos(pi * m / (2 * N));
        }
        X[k] = sum;
    }
    X[0] /= N;
    return X;
}

#endif
