// The direct DCT-II: every coefficient straight from its defining sum.
#include "dct/dct.h"

#include <cmath>
#include <new>

#include "dct/common.h"

void SlowDCT(double* values, std::int32_t N)
{
    if (N <= 0)
        return;
    // The sums go to scratch first: every input is read for every coefficient.
    double* sums = new (std::nothrow) double[N];
    if (sums == nullptr) {
        FillWithNaN(values, N);
        return;
    }
    const double Nd = N;
    const double w = kPi / Nd;
    for (std::int32_t i = 0; i < N; ++i) {
        const double iw = i * w;
        double sum = 0.0;
        // A fresh cosine for every term, added in increasing j; each product rounds on its own.
        for (std::int32_t j = 0; j < N; ++j)
            sum = std::cos(iw * (j + 0.5)) * values[j] + sum;
        sums[i] = sum;
    }
    // Only the DC term is scaled, by a division: at a length that is not a power of two, a
    // multiplication by 1 / N would round twice and differ in the last bit for some sums.
    sums[0] = sums[0] / Nd;
    for (std::int32_t k = 0; k < N; ++k)
        values[k] = sums[k];
    delete[] sums;
}
