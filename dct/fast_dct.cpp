// Lee's fast DCT-II, its recursion unrolled into two iterative stages.
//
// A block x[0..L-1] splits into the sums  s[n] = x[n] + x[L-1-n]  and the scaled differences
// d[n] = (x[n] - x[L-1-n]) / (2 cos((2n+1) pi / (2L))),  n < L/2.  The DCT of s gives the even
// outputs X[2k]; the DCT of d, with adjacent results added, gives the odd outputs
// X[2k+1] = D[k] + D[k+1] (the last one, D[L/2-1], alone).
//
// Scratch holds 2N doubles in two halves that alternate as source and destination, one pass
// per block length, so every pass reads only its source half and writes all of its destination.
//
// The result does not depend on the order in which independent butterflies run, only on the
// operands of each one, so the passes are arranged for speed without changing a bit:
//  - every butterfly is the same single add, subtract or multiply of the same two doubles, so
//    the loops are written for the compiler to run several of them side by side in vector
//    registers (there is no reduction to reassociate and no fused multiply-add);
//  - a pass over blocks of length L touches each block alone, so once the blocks are small
//    enough to stay in the first-level cache, each one runs all its remaining passes, down to
//    length 2 and back up, before the next block is read.
#include "dct/dct.h"

#include <cmath>
#include <new>
#include <utility>

#include "dct/constants.h"
#include "dct/fast_dct_parts.h"

// On x86-64 the passes are compiled three times, for the baseline (two doubles to a vector),
// AVX2 (four) and AVX-512 (eight), and the loader picks the widest the processor runs. None
// enables FMA, and all run the same scalar operations lane by lane: all give the same bits.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(DCT_NO_CPU_DISPATCH)
#define DCT_VECTOR_PASS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define DCT_VECTOR_PASS
#endif

namespace {

// Blocks of this length or less run all their passes one block at a time: a block and its
// scratch partner take 2 * 8 * 1024 bytes, which stays in any first-level data cache.
constexpr std::int32_t kCachedBlock = 1024;

bool IsPowerOfTwoLength(std::int32_t N)
{
    return N > 0 && (N & (N - 1)) == 0;
}

}  // namespace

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

// The pairs of length 2, and the blocks of length 4, are too short for a loop inside the
// block, so they get loops across blocks.
DCT_VECTOR_PASS void DecomposePass(const double* __restrict src, double* __restrict dst,
                                   const double* __restrict table, std::int32_t n,
                                   std::int32_t L)
{
    const std::int32_t h = L / 2;
    if (L == 2) {
        const double t = table[0];
        for (std::int32_t o = 0; o < n; o += 2) {
            dst[o] = src[o] + src[o + 1];
            dst[o + 1] = (src[o] - src[o + 1]) * t;
        }
        return;
    }
    if (L == 4) {
        const double t0 = table[0];
        const double t1 = table[1];
        for (std::int32_t o = 0; o < n; o += 4) {
            dst[o] = src[o] + src[o + 3];
            dst[o + 1] = src[o + 1] + src[o + 2];
            dst[o + 2] = (src[o] - src[o + 3]) * t0;
            dst[o + 3] = (src[o + 1] - src[o + 2]) * t1;
        }
        return;
    }
    for (std::int32_t o = 0; o < n; o += L) {
        for (std::int32_t j = 0; j < h; ++j) {
            const std::int32_t r = o + L - 1 - j;
            dst[o + j] = src[o + j] + src[r];
            dst[o + h + j] = (src[o + j] - src[r]) * table[j];
        }
    }
}

DCT_VECTOR_PASS void RecombinePass(const double* __restrict src, double* __restrict dst,
                                   std::int32_t n, std::int32_t L)
{
    const std::int32_t h = L / 2;
    if (L == 4) {
        for (std::int32_t o = 0; o < n; o += 4) {
            dst[o] = src[o];
            dst[o + 1] = src[o + 2] + src[o + 3];
            dst[o + 2] = src[o + 1];
            dst[o + 3] = src[o + 3];
        }
        return;
    }
    for (std::int32_t o = 0; o < n; o += L) {
        for (std::int32_t j = 0; j < h - 1; ++j) {
            dst[o + 2 * j] = src[o + j];
            dst[o + 2 * j + 1] = src[o + h + j] + src[o + h + j + 1];
        }
        dst[o + 2 * h - 2] = src[o + h - 1];
        // The last odd output has no neighbour to add: it is taken alone.
        dst[o + 2 * h - 1] = src[o + 2 * h - 1];
    }
}

std::int32_t CachedBlockLength(std::int32_t N)
{
    // At most N / 2, so the tables of the cached blocks (b - 1 entries) fit in FastDCT's N / 2.
    return N / 2 < kCachedBlock ? N / 2 : kCachedBlock;
}

void FillCachedTables(double* tables, std::int32_t b)
{
    for (std::int32_t L = b; L > 1; L /= 2)
        FillTable(tables + (b - L), L);
}

// Every block makes the same number of passes, so all end in the same half of the scratch.
void TransformCachedBlocks(double*& src, double*& dst, const double* tables, std::int32_t N,
                           std::int32_t b)
{
    std::int32_t passes = 0;
    for (std::int32_t o = 0; o < N; o += b) {
        double* s = src + o;
        double* d = dst + o;
        passes = 0;
        for (std::int32_t L = b; L > 1; L /= 2, ++passes) {
            DecomposePass(s, d, tables + (b - L), b, L);
            std::swap(s, d);
        }
        for (std::int32_t L = 4; L <= b; L *= 2, ++passes) {
            RecombinePass(s, d, b, L);
            std::swap(s, d);
        }
    }
    if (passes % 2 != 0)
        std::swap(src, dst);
}

void RecombineLarge(double*& src, double*& dst, std::int32_t N, std::int32_t b)
{
    for (std::int32_t L = 2 * b > 4 ? 2 * b : 4; L <= N; L *= 2) {
        RecombinePass(src, dst, N, L);
        std::swap(src, dst);
    }
}

void LeeStages(double*& src, double*& dst, const double* tables, std::int32_t N)
{
    const std::int32_t b = CachedBlockLength(N);
    for (std::int32_t L = N; L > b; L /= 2) {
        DecomposePass(src, dst, tables + (N - L), N, L);
        std::swap(src, dst);
    }
    TransformCachedBlocks(src, dst, tables + (N - b), N, b);
    RecombineLarge(src, dst, N, b);
}

void FastDCT(double* values, std::int32_t N)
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
    // Decomposition of the long blocks, each pass over the whole array with its own table.
    const std::int32_t b = CachedBlockLength(N);
    for (std::int32_t L = N; L > b; L /= 2) {
        FillTable(table, L);
        DecomposePass(src, dst, table, N, L);
        std::swap(src, dst);
    }
    // The table has done its work for the long blocks: it now holds the short blocks' tables.
    FillCachedTables(table, b);
    TransformCachedBlocks(src, dst, table, N, b);
    RecombineLarge(src, dst, N, b);
    for (std::int32_t k = 0; k < N; ++k)
        values[k] = src[k];
    // Only the DC term is scaled, by a division (a reciprocal would round differently).
    values[0] = values[0] / static_cast<double>(N);
    delete[] table;
    delete[] scratch;
}
