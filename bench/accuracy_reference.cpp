// The long double references and the relative L2 error the accuracy rows report.
//
// LongDoubleLeeDCT runs the same factorisation as FastDCT, in long double and with exact tables:
// a block x[0..L-1] splits into the sums x[n] + x[L-1-n] (their DCT gives the even outputs)
// and the differences (x[n] - x[L-1-n]) / (2 cos((2n+1) pi / (2L))) (their DCT, adjacent
// results added, gives the odd outputs). Written as a recursion for clarity, not speed.
#include "bench/accuracy_reference.h"

#include <cmath>
#include <vector>

namespace {

const long double kPiLong = 3.141592653589793238462643383279502884L;

// The DCT-II without any scaling of x[0..L-1], in place; work holds L more values.
void UnscaledLee(long double* x, long double* work, std::int32_t L)
{
    if (L == 1)
        return;
    const std::int32_t h = L / 2;
    for (std::int32_t n = 0; n < h; ++n) {
        const long double c = std::cos(kPiLong * (2 * n + 1) / (2.0L * L));
        work[n] = x[n] + x[L - 1 - n];
        work[h + n] = (x[n] - x[L - 1 - n]) / (2 * c);
    }
    UnscaledLee(work, x, h);
    UnscaledLee(work + h, x, h);
    for (std::int32_t k = 0; k < h - 1; ++k) {
        x[2 * k] = work[k];
        x[2 * k + 1] = work[h + k] + work[h + k + 1];
    }
    x[L - 2] = work[h - 1];
    x[L - 1] = work[L - 1];
}

}  // namespace

void LongDoubleLeeDCT(const double* x, std::int32_t N, long double* X)
{
    std::vector<long double> work(static_cast<std::size_t>(N));
    for (std::int32_t n = 0; n < N; ++n)
        X[n] = x[n];
    UnscaledLee(X, work.data(), N);
    X[0] /= N;
}

void LongDoubleDirectDCT(const double* x, std::int32_t N, long double* X)
{
    for (std::int64_t k = 0; k < N; ++k) {
        long double sum = 0;
        for (std::int64_t n = 0; n < N; ++n) {
            const std::int64_t m = k * (2 * n + 1) % (4 * N);
            sum += x[n] * std::cos(kPiLong * m / (2.0L * N));
        }
        X[k] = sum;
    }
    X[0] /= N;
}

double RelativeL2Error(const double* X, const long double* reference, std::int32_t N)
{
    long double error = 0;
    long double norm = 0;
    for (std::int32_t k = 0; k < N; ++k) {
        const long double d = X[k] - reference[k];
        error += d * d;
        norm += reference[k] * reference[k];
    }
    return static_cast<double>(std::sqrt(error / norm));
}
