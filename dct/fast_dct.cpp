// Lee's fast DCT-II, its recursion unrolled into two iterative stages.
//
// A block x[0..L-1] splits into the sums  s[n] = x[n] + x[L-1-n]  and the scaled differences
// d[n] = (x[n] - x[L-1-n]) / (2 cos((2n+1) pi / (2L))),  n < L/2.  The DCT of s gives the even
// outputs X[2k]; the DCT of d, with adjacent results added, gives the odd outputs
// X[2k+1] = D[k] + D[k+1] (the last one, D[L/2-1], alone).
//
// Scratch holds 2N doubles in two halves that alternate as source and destination, one pass
// per block length, so every pass reads only its source half and writes all of its destination.
// The first pass reads the caller's array and the last one writes it, so no pass is a copy.
//
// The result does not depend on the order in which independent butterflies run, only on the
// operands of each one, so the passes are arranged for speed without changing a bit:
//  - every butterfly is the same single add, subtract or multiply of the same two doubles, so
//    the loops are written for the compiler to run several of them side by side in vector
//    registers (there is no reduction to reassociate and no fused multiply-add);
//  - a pass over blocks of length L touches each block alone, so the long blocks are taken
//    one at a time, depth first, and once a region is small enough to stay in the first-level
//    cache it runs all its remaining passes before the next region is read;
//  - the blocks of length 16 run all seven of their passes in registers, eight blocks at once.
#include "dct/dct.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "dct/common.h"
#include "dct/fast_dct_parts.h"

// On x86-64 the passes are compiled three times, for the baseline (two doubles to a vector),
// AVX2 (four) and AVX-512 (eight), and the loader picks the widest the processor runs. None
// enables FMA, and all run the same scalar operations lane by lane: all give the same bits.
// Clang's clones of a function called from another file do not link, so it builds the baseline.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(DCT_NO_CPU_DISPATCH)
#define DCT_VECTOR_PASS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define DCT_VECTOR_PASS
#endif

namespace {

// Regions of this many doubles or fewer run all their passes before the next region: with its
// scratch partner a region takes 2 * 8 * 2048 bytes, which stays in a first-level data cache.
constexpr std::int32_t kCachedRegion = 1024;

// Eight doubles, one from each of eight blocks of 16 (GCC and Clang vector extension; on a
// processor without 512-bit registers the compiler splits each operation into narrower ones).
typedef double Lanes __attribute__((vector_size(64)));
constexpr std::int32_t kLanes = 8;
constexpr std::int32_t kKernelBlock = 16;

bool IsPowerOfTwoLength(std::int32_t N)
{
    return N > 0 && (N & (N - 1)) == 0;
}

// rows[i] becomes column i of the 8 x 8 matrix whose rows were rows[0..7]: three rounds of
// exchanging 1 x 1, 2 x 2 and 4 x 4 sub-blocks between pairs of rows. Moves only, no arithmetic.
inline void Transpose(Lanes* rows)
{
    Lanes t[kLanes];
    for (int i = 0; i < kLanes; i += 2) {
        t[i] = __builtin_shufflevector(rows[i], rows[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[i + 1] = __builtin_shufflevector(rows[i], rows[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int i : {0, 1, 4, 5}) {
        rows[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        rows[i + 2] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i) {
        t[i] = __builtin_shufflevector(rows[i], rows[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        t[i + 4] = __builtin_shufflevector(rows[i], rows[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    for (int i = 0; i < kLanes; ++i)
        rows[i] = t[i];
}

// The decomposition pass of length L over x[0..15], each x[j] holding element j of eight
// blocks: exactly the scalar butterflies, eight at a time.
inline void DecomposeLanes(const Lanes* x, Lanes* y, const double* table, std::int32_t L)
{
    const std::int32_t h = L / 2;
    for (std::int32_t o = 0; o < kKernelBlock; o += L) {
        for (std::int32_t j = 0; j < h; ++j) {
            const std::int32_t r = o + L - 1 - j;
            y[o + j] = x[o + j] + x[r];
            y[o + h + j] = (x[o + j] - x[r]) * table[j];
        }
    }
}

inline void RecombineLanes(const Lanes* x, Lanes* y, std::int32_t L)
{
    const std::int32_t h = L / 2;
    for (std::int32_t o = 0; o < kKernelBlock; o += L) {
        for (std::int32_t j = 0; j < h - 1; ++j) {
            y[o + 2 * j] = x[o + j];
            y[o + 2 * j + 1] = x[o + h + j] + x[o + h + j + 1];
        }
        y[o + 2 * h - 2] = x[o + h - 1];
        // The last odd output has no neighbour to add: it is taken alone.
        y[o + 2 * h - 1] = x[o + 2 * h - 1];
    }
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

void FillLowerTables(double* tables, std::int32_t b)
{
    for (std::int32_t L = b; L > 1; L /= 2)
        FillTable(tables + (b - L), L);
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
    if (L == 2) {
        // A pair's two values are already its coefficients.
        for (std::int32_t o = 0; o < n; ++o)
            dst[o] = src[o];
        return;
    }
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

// Two decomposition passes in one sweep: each block of length L is split into its sums and
// differences, and each of those halves at once into its own, so every value is read and
// written once for two passes. For m < L/4 the four values x[m], x[L/2-1-m], x[L/2+m] and
// x[L-1-m] give two sums and two differences of length L, and those give the four outputs of
// length L/2, each the same operation on the same operands as in the two single passes.
DCT_VECTOR_PASS void DecomposeTwoPass(const double* __restrict src, double* __restrict dst,
                                      const double* __restrict table,
                                      const double* __restrict half_table, std::int32_t n,
                                      std::int32_t L)
{
    const std::int32_t h = L / 2;
    const std::int32_t q = L / 4;
    for (std::int32_t o = 0; o < n; o += L) {
        const double* x = src + o;
        double* y = dst + o;
        for (std::int32_t m = 0; m < q; ++m) {
            const double a = x[m];
            const double b = x[h - 1 - m];
            const double c = x[h + m];
            const double e = x[L - 1 - m];
            const double s_low = a + e;
            const double s_high = b + c;
            const double d_low = (a - e) * table[m];
            const double d_high = (b - c) * table[h - 1 - m];
            y[m] = s_low + s_high;
            y[q + m] = (s_low - s_high) * half_table[m];
            y[h + m] = d_low + d_high;
            y[h + q + m] = (d_low - d_high) * half_table[m];
        }
    }
}

// Two recombination passes in one sweep, lengths L/2 and L: each quarter of a block holds the
// transform of one quarter's worth of values (EE, ED, DE, DD), and four outputs come from
// them at a time. The odd value D[2k+1] = DD[k] + DD[k+1] of the half-length pass is formed
// once and used by both of its neighbours, exactly as the second pass would read it.
DCT_VECTOR_PASS void RecombineTwoPass(const double* __restrict src, double* __restrict dst,
                                      std::int32_t n, std::int32_t L)
{
    const std::int32_t h = L / 2;
    const std::int32_t q = L / 4;
    for (std::int32_t o = 0; o < n; o += L) {
        const double* EE = src + o;
        const double* ED = EE + q;
        const double* DE = EE + h;
        const double* DD = DE + q;
        double* y = dst + o;
        for (std::int32_t k = 0; k < q - 1; ++k) {
            const double d_odd = DD[k] + DD[k + 1];
            y[4 * k] = EE[k];
            y[4 * k + 1] = DE[k] + d_odd;
            y[4 * k + 2] = ED[k] + ED[k + 1];
            y[4 * k + 3] = d_odd + DE[k + 1];
        }
        // The last odd values of both half-length blocks, and of the block, are taken alone.
        y[L - 4] = EE[q - 1];
        y[L - 3] = DE[q - 1] + DD[q - 1];
        y[L - 2] = ED[q - 1];
        y[L - 1] = DD[q - 1];
    }
}

// Blocks of 16, eight at a time: the eight blocks are loaded as the rows of two 8 x 8
// matrices and transposed, so that x[j] holds element j of every block; the four
// decomposition passes and three recombination passes then run on x in registers, and the
// transposition back stores the eight results. n is a multiple of 128.
DCT_VECTOR_PASS void SixteensPass(const double* __restrict src, double* __restrict dst,
                                  const double* __restrict tables, std::int32_t n)
{
    for (std::int32_t o = 0; o < n; o += kLanes * kKernelBlock) {
        Lanes x[kKernelBlock];
        Lanes y[kKernelBlock];
        for (std::int32_t i = 0; i < kLanes; ++i) {
            std::memcpy(&x[i], src + o + kKernelBlock * i, sizeof(Lanes));
            std::memcpy(&x[kLanes + i], src + o + kKernelBlock * i + kLanes, sizeof(Lanes));
        }
        Transpose(x);
        Transpose(x + kLanes);
        DecomposeLanes(x, y, tables, 16);
        DecomposeLanes(y, x, tables + 8, 8);
        DecomposeLanes(x, y, tables + 12, 4);
        DecomposeLanes(y, x, tables + 14, 2);
        RecombineLanes(x, y, 4);
        RecombineLanes(y, x, 8);
        RecombineLanes(x, y, 16);
        Transpose(y);
        Transpose(y + kLanes);
        for (std::int32_t i = 0; i < kLanes; ++i) {
            std::memcpy(dst + o + kKernelBlock * i, &y[i], sizeof(Lanes));
            std::memcpy(dst + o + kKernelBlock * i + kLanes, &y[kLanes + i], sizeof(Lanes));
        }
    }
}

// All the passes of the blocks of length L in src[0..n-1], down to length 2 and back up; the
// tables of lengths top, top/2, ..., 2 sit side by side, length L's at tables[top - L]. A
// region too large for the first-level cache goes one block at a time, so each block's
// passes stay in the cache its size fits; a block whose halves are still too large has its
// two longest decomposition passes, and later its two longest recombination passes, done in
// one sweep each, so it crosses the slower cache half as often. The blocks of 16 go through
// the register kernel. Every block of one length makes the same number of passes, so all end
// in the same half: src and dst are swapped when that is dst.
void TransformBlocks(double*& src, double*& dst, const double* tables, std::int32_t top,
                     std::int32_t n, std::int32_t L)
{
    if (L == 1)
        return;
    if (n > kCachedRegion && n > L) {
        bool moved = false;
        for (std::int32_t o = 0; o < n; o += L) {
            double* s = src + o;
            double* d = dst + o;
            TransformBlocks(s, d, tables, top, L, L);
            moved = s != src + o;
        }
        if (moved)
            std::swap(src, dst);
        return;
    }
    if (n == L && L / 2 > kCachedRegion) {
        DecomposeTwoPass(src, dst, tables + (top - L), tables + (top - L / 2), n, L);
        std::swap(src, dst);
        TransformBlocks(src, dst, tables, top, n, L / 4);
        RecombineTwoPass(src, dst, n, L);
        std::swap(src, dst);
        return;
    }
    if (L == kKernelBlock && n % (kLanes * kKernelBlock) == 0) {
        SixteensPass(src, dst, tables + (top - L), n);
        std::swap(src, dst);
        return;
    }
    DecomposePass(src, dst, tables + (top - L), n, L);
    std::swap(src, dst);
    TransformBlocks(src, dst, tables, top, n, L / 2);
    if (L > 2) {
        RecombinePass(src, dst, n, L);
        std::swap(src, dst);
    }
}

void LeeStages(double* values, double* scratch, const double* tables, std::int32_t N)
{
    double* src = scratch;
    double* dst = scratch + N;
    DecomposePass(values, src, tables, N, N);
    TransformBlocks(src, dst, tables + N / 2, N / 2, N, N / 2);
    RecombinePass(src, values, N, N);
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
    // The whole array's decomposition, then every shorter length's, each table made once:
    // N / 2 entries for the first pass, then N / 2 - 1 for all the others, in the same array.
    double* src = scratch;
    double* dst = scratch + N;
    FillTable(table, N);
    DecomposePass(values, src, table, N, N);
    FillLowerTables(table, N / 2);
    TransformBlocks(src, dst, table, N / 2, N, N / 2);
    RecombinePass(src, values, N, N);
    // Only the DC term is scaled, by a division (a reciprocal would round differently).
    values[0] = values[0] / static_cast<double>(N);
    delete[] table;
    delete[] scratch;
}
