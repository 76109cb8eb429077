// FastDCT as first written, scalar and in the plain operation order: the yardstick the
// benchmark measures the shipped FastDCT against. Never used by the console program.
// A copy on purpose: FastDCT's operations (dct/fast_dct.cpp), but scalar and one pass at a
// time, so that the two can be compared bit for bit.
//
// Lee's fast DCT-II, its recursion unrolled into two iterative stages.
//
// A block x[0..L-1] splits into the sums  s[n] = x[n] + x[L-1-n]  and the scaled differences
// d[n] = (x[n] - x[L-1-n]) / (2 cos((2n+1) pi / (2L))),  n < L/2.  The DCT of s gives the even
// outputs X[2k]; the DCT of d, with adjacent results added, gives the odd outputs
// X[2k+1] = D[k] + D[k+1] (the last one, D[L/2-1], alone).
//
// Scratch holds 2N doubles in two halves that alternate as source and destination, one pass
// per block length, so every pass reads only its source half and writes all of its destination.
#include "bench/plain_fast_dct.h"

#include <cmath>
#include <new>
#include <utility>

#include "dct/common.h"

namespace {

bool IsPowerOfTwoLength(std::int32_t N)
{
    return N > 0 && (N & (N - 1)) == 0;
}

// table[i] = 1 / (2 cos((2i+1) pi / (2L))) for i < L/2: FillTable of dct/fast_dct.cpp,
// copied so that the yardstick uses no part of dct's library.
void FillTable(double* table, std::int32_t L)
{
    const double e = kHalfPi / L;
    const double step = e + e;
    double acc = 0.0;
    for (std::int32_t i = 0; i < L / 2; ++i) {
        table[i] = 0.5 / std::cos(acc + e);
        // The angle grows by repeated addition, not i * step: the two round differently.
        acc = acc + step;
    }
}

// Decomposition: from blocks of N down to blocks of 2, each block of length L becomes its
// sums (first half) and scaled differences (second half). After the pass for L = 2 every
// pair holds its own two coefficients.
void Decompose(double*& src, double*& dst, double* table, std::int32_t N)
{
    for (std::int32_t L = N; L > 1; L /= 2) {
        const std::int32_t h = L / 2;
        FillTable(table, L);
        for (std::int32_t o = 0; o < N; o += L) {
            for (std::int32_t j = 0; j < h; ++j) {
                const std::int32_t r = o + L - 1 - j;
                dst[o + j] = src[o + j] + src[r];
                dst[o + h + j] = (src[o + j] - src[r]) * table[j];
            }
        }
        std::swap(src, dst);
    }
}

// Recombination: from blocks of 4 up to N, each block's first half holds its even outputs and
// its second half the transform of its differences; interleave them, adding adjacent odd terms.
void Recombine(double*& src, double*& dst, std::int32_t N)
{
    for (std::int32_t L = 4; L <= N; L *= 2) {
        const std::int32_t h = L / 2;
        for (std::int32_t o = 0; o < N; o += L) {
            for (std::int32_t j = 0; j < h - 1; ++j) {
                dst[o + 2 * j] = src[o + j];
                dst[o + 2 * j + 1] = src[o + h + j] + src[o + h + j + 1];
            }
            dst[o + 2 * h - 2] = src[o + h - 1];
            // The last odd output has no neighbour to add: it is taken alone.
            dst[o + 2 * h - 1] = src[o + 2 * h - 1];
        }
        std::swap(src, dst);
    }
}

}  // namespace

void PlainFastDCT(double* values, std::int32_t N)
{
    if (N == 1)
        return;
    if (!IsPowerOfTwoLength(N)) {
        FillWithNaN(values, N);
        return;
    }
    double* scratch = new (std::nothrow) double[2 * static_cast<std::size_t>(N)];
    double* table = scratch == nullptr ? nullptr : new (std::nothrow) double[N / 2];
    if (table == nullptr) {
        delete[] scratch;
        FillWithNaN(values, N);
        return;
    }
    double* src = scratch;
    double* dst = scratch + N;
    for (std::int32_t k = 0; k < N; ++k)
        src[k] = values[k];
    Decompose(src, dst, table, N);
    Recombine(src, dst, N);
    for (std::int32_t k = 0; k < N; ++k)
        values[k] = src[k];
    // Only the DC term is scaled, by a division as FastDCT scales it: 1 / N is exact for a
    // power of two, so a multiplication by it would give the same bits.
    values[0] = values[0] / static_cast<double>(N);
    delete[] table;
    delete[] scratch;
}
