// The bodies of FastDCT's passes, compiled once for each processor path this build has
// (dct/fast_dct_passes.h); the schedule that runs them is in dct/fast_dct.cpp.
//
// Every butterfly is the same single add, subtract or multiply of the same two doubles on
// every path: the bodies take eight at a time on lanes (dct/fast_dct_lanes.h) that the
// compiler keeps in vector registers, and a path differs from another only in the instruction
// set each body is compiled for. There is no reduction to reassociate and no fused
// multiply-add, so every path gives the bits of the plain scalar loops.
#include <cstdint>

#include "dct/common.h"  // its pragma: no fused multiply-add here, whatever the flags
#include "dct/fast_dct_lanes.h"
#include "dct/fast_dct_passes.h"

namespace {

// The decomposition pass of length L over x[0..15], eight blocks side by side: exactly the
// scalar butterflies, eight at a time.
template <typename Lanes>
DCT_KERNEL void DecomposeLanes(const Lanes* x, Lanes* y, const double* table, std::int32_t L)
{
    const std::int32_t h = L / 2;
    for (std::int32_t o = 0; o < kKernelBlock; o += L) {
        for (std::int32_t j = 0; j < h; ++j) {
            const std::int32_t r = o + L - 1 - j;
            AddLanes(x[o + j], x[r], y[o + j]);
            ScaledDifferenceLanes(x[o + j], x[r], table[j], y[o + h + j]);
        }
    }
}

template <typename Lanes>
DCT_KERNEL void RecombineLanes(const Lanes* x, Lanes* y, std::int32_t L)
{
    const std::int32_t h = L / 2;
    for (std::int32_t o = 0; o < kKernelBlock; o += L) {
        for (std::int32_t j = 0; j < h - 1; ++j) {
            CopyLanes(x[o + j], y[o + 2 * j]);
            AddLanes(x[o + h + j], x[o + h + j + 1], y[o + 2 * j + 1]);
        }
        CopyLanes(x[o + h - 1], y[o + 2 * h - 2]);
        // The last odd output has no neighbour to add: it is taken alone.
        CopyLanes(x[o + 2 * h - 1], y[o + 2 * h - 1]);
    }
}

// The bodies of the passes; each path below compiles them for its instruction set. From
// length 16 on a block's butterflies go eight at a time, on lanes loaded from eight
// neighbouring elements; the shorter blocks, which only transforms of 64 or fewer reach, go
// one at a time.

// The pairs of length 2, and the blocks of length 4, are too short for a loop inside the
// block, so they get loops across blocks.
DCT_KERNEL void DecomposeShortBody(const double* __restrict src, double* __restrict dst,
                                   const double* __restrict table, std::int32_t n, std::int32_t L)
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

// A block's butterflies eight at a time: x[j + k] with x[L - 1 - j - k] for k < 8, the
// partners loaded from x[L - 8 - j] on and reversed.
template <typename Lanes>
DCT_KERNEL void DecomposeBody(const double* __restrict src, double* __restrict dst,
                              const double* __restrict table, std::int32_t n, std::int32_t L)
{
    if (L < 2 * kLanes) {
        DecomposeShortBody(src, dst, table, n, L);
        return;
    }
    const std::int32_t h = L / 2;
    for (std::int32_t o = 0; o < n; o += L) {
        const double* x = src + o;
        double* y = dst + o;
        for (std::int32_t j = 0; j < h; j += kLanes) {
            Lanes a, b, t, sum, difference;
            LoadLanes(x + j, a);
            LoadReversedLanes(x + L - kLanes - j, b);
            LoadLanes(table + j, t);
            AddLanes(a, b, sum);
            ScaledDifferenceLanes(a, b, t, difference);
            StoreLanes(sum, y + j);
            StoreLanes(difference, y + h + j);
        }
    }
}

DCT_KERNEL void RecombineShortBody(const double* __restrict src, double* __restrict dst,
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

// The lanes after those at p[k], within a run of count values. Past the run's end there is
// nothing, and p[k] itself stands in: the outputs that would take it are written again after
// the loop.
template <typename Lanes>
DCT_KERNEL void LoadLanesAfter(const double* p, std::int32_t k, std::int32_t count, Lanes& after)
{
    LoadLanes(p + (k + kLanes < count ? k + kLanes : k), after);
}

// Outputs 2j ... 2j + 15 of a block x[0..L-1]: the even ones x[j + k], the odd ones
// D[j + k] + D[j + k + 1] with D = x + L/2.
template <typename Lanes>
DCT_KERNEL void RecombineBody(const double* __restrict src, double* __restrict dst, std::int32_t n,
                              std::int32_t L)
{
    if (L < 2 * kLanes) {
        RecombineShortBody(src, dst, n, L);
        return;
    }
    const std::int32_t h = L / 2;
    for (std::int32_t o = 0; o < n; o += L) {
        const double* x = src + o;
        const double* D = x + h;
        double* y = dst + o;
        for (std::int32_t j = 0; j < h; j += kLanes) {
            Lanes even, d, after, next, odd;
            LoadLanes(x + j, even);
            LoadLanes(D + j, d);
            LoadLanesAfter(D, j, h, after);
            NextLanes(d, after, next);
            AddLanes(d, next, odd);
            StoreInterleaved(even, odd, y + 2 * j);
        }
        // The last odd output has no neighbour to add: it is taken alone (the lanes had a
        // stand-in for the neighbour).
        y[L - 1] = D[h - 1];
    }
}

// Two decomposition passes in one sweep: each block of length L is split into its sums and
// differences, and each of those halves at once into its own, so every value is read and
// written once for two passes. For m < L/4 the four values x[m], x[L/2-1-m], x[L/2+m] and
// x[L-1-m] give two sums and two differences of length L, and those give the four outputs of
// length L/2, each the same operation on the same operands as in the two single passes. Eight
// values of m go side by side; L is 32 or more.
template <typename Lanes>
DCT_KERNEL void DecomposeTwoBody(const double* __restrict src, double* __restrict dst,
                                 const double* __restrict table, const double* __restrict halfTable,
                                 std::int32_t n, std::int32_t L)
{
    const std::int32_t h = L / 2;
    const std::int32_t q = L / 4;
    for (std::int32_t o = 0; o < n; o += L) {
        const double* x = src + o;
        double* y = dst + o;
        for (std::int32_t m = 0; m < q; m += kLanes) {
            Lanes a, b, c, e, tLow, tHigh, tHalf;
            LoadLanes(x + m, a);
            LoadReversedLanes(x + h - kLanes - m, b);
            LoadLanes(x + h + m, c);
            LoadReversedLanes(x + L - kLanes - m, e);
            LoadLanes(table + m, tLow);
            LoadReversedLanes(table + h - kLanes - m, tHigh);
            LoadLanes(halfTable + m, tHalf);
            Lanes sLow, sHigh, dLow, dHigh, out;
            AddLanes(a, e, sLow);
            AddLanes(b, c, sHigh);
            ScaledDifferenceLanes(a, e, tLow, dLow);
            ScaledDifferenceLanes(b, c, tHigh, dHigh);
            AddLanes(sLow, sHigh, out);
            StoreLanes(out, y + m);
            ScaledDifferenceLanes(sLow, sHigh, tHalf, out);
            StoreLanes(out, y + q + m);
            AddLanes(dLow, dHigh, out);
            StoreLanes(out, y + h + m);
            ScaledDifferenceLanes(dLow, dHigh, tHalf, out);
            StoreLanes(out, y + h + q + m);
        }
    }
}

// Two recombination passes in one sweep, lengths L/2 and L: each quarter of a block holds the
// transform of one quarter's worth of values (EE, ED, DE, DD), and four outputs come from
// them at a time. The odd value D[2k+1] = DD[k] + DD[k+1] of the half-length pass is formed
// once and used by both of its neighbours, exactly as the second pass would read it. Eight
// values of k go side by side; L is 32 or more.
template <typename Lanes>
DCT_KERNEL void RecombineTwoBody(const double* __restrict src, double* __restrict dst,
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
        for (std::int32_t k = 0; k < q; k += kLanes) {
            Lanes ed, de, dd, after, edNext, deNext, ddNext, dOdd;
            LoadLanes(ED + k, ed);
            LoadLanesAfter(ED, k, q, after);
            NextLanes(ed, after, edNext);
            LoadLanes(DE + k, de);
            LoadLanesAfter(DE, k, q, after);
            NextLanes(de, after, deNext);
            LoadLanes(DD + k, dd);
            LoadLanesAfter(DD, k, q, after);
            NextLanes(dd, after, ddNext);
            AddLanes(dd, ddNext, dOdd);
            Lanes out[4];
            LoadLanes(EE + k, out[0]);
            AddLanes(de, dOdd, out[1]);
            AddLanes(ed, edNext, out[2]);
            AddLanes(dOdd, deNext, out[3]);
            StoreInterleavedFour(out, y + 4 * k);
        }
        // The last odd values of both half-length blocks, and of the block, are taken alone
        // (the lanes had stand-ins for their neighbours).
        y[L - 3] = DE[q - 1] + DD[q - 1];
        y[L - 2] = ED[q - 1];
        y[L - 1] = DD[q - 1];
    }
}

// Blocks of 16, eight at a time: the eight blocks are loaded so that x[j] holds element j of
// every block, the four decomposition passes and three recombination passes run on x and y,
// which stay in registers, and the eight results go back to their blocks. n is a multiple
// of 128.
template <typename Lanes>
DCT_KERNEL void SixteensBody(const double* __restrict src, double* __restrict dst,
                             const double* __restrict tables, std::int32_t n)
{
    for (std::int32_t o = 0; o < n; o += kLanes * kKernelBlock) {
        Lanes x[kKernelBlock];
        Lanes y[kKernelBlock];
        LoadBlocks(src + o, x);
        DecomposeLanes(x, y, tables, 16);
        DecomposeLanes(y, x, tables + 8, 8);
        DecomposeLanes(x, y, tables + 12, 4);
        DecomposeLanes(y, x, tables + 14, 2);
        RecombineLanes(x, y, 4);
        RecombineLanes(y, x, 8);
        RecombineLanes(x, y, 16);
        StoreBlocks(y, dst + o);
    }
}

}  // namespace

// The passes of one path: each a function compiled with the path's target attribute (TARGET,
// empty for the baseline) around the body above on the path's lanes, and the set of them as
// kNamePasses.
#define DCT_DEFINE_PATH(Name, TARGET, Lanes)                                                    \
    namespace {                                                                                 \
    TARGET void Decompose##Name(const double* __restrict src, double* __restrict dst,           \
                                const double* __restrict table, std::int32_t n, std::int32_t L) \
    {                                                                                           \
        DecomposeBody<Lanes>(src, dst, table, n, L);                                            \
    }                                                                                           \
    TARGET void Recombine##Name(const double* __restrict src, double* __restrict dst,           \
                                std::int32_t n, std::int32_t L)                                 \
    {                                                                                           \
        RecombineBody<Lanes>(src, dst, n, L);                                                   \
    }                                                                                           \
    TARGET void DecomposeTwo##Name(const double* __restrict src, double* __restrict dst,        \
                                   const double* __restrict table,                              \
                                   const double* __restrict halfTable, std::int32_t n,          \
                                   std::int32_t L)                                              \
    {                                                                                           \
        DecomposeTwoBody<Lanes>(src, dst, table, halfTable, n, L);                              \
    }                                                                                           \
    TARGET void RecombineTwo##Name(const double* __restrict src, double* __restrict dst,        \
                                   std::int32_t n, std::int32_t L)                              \
    {                                                                                           \
        RecombineTwoBody<Lanes>(src, dst, n, L);                                                \
    }                                                                                           \
    TARGET void Sixteens##Name(const double* __restrict src, double* __restrict dst,            \
                               const double* __restrict tables, std::int32_t n)                 \
    {                                                                                           \
        SixteensBody<Lanes>(src, dst, tables, n);                                               \
    }                                                                                           \
    } /* namespace */                                                                           \
    const PassSet k##Name##Passes = {Decompose##Name, Recombine##Name, DecomposeTwo##Name,      \
                                     RecombineTwo##Name, Sixteens##Name};

// Each row of the table in dct/fast_dct_internals.h that this build holds.
#define DCT_DEFINE_BASELINE(Name, label, shown, feature, width, Lanes) \
    DCT_DEFINE_PATH(Name, , Lanes)
#define DCT_DEFINE_DISPATCHED(Name, label, shown, feature, width, Lanes) \
    DCT_DEFINE_PATH(Name, __attribute__((target(feature))), Lanes)
DCT_FAST_BASELINE_PATH(DCT_DEFINE_BASELINE)
#if DCT_CPU_DISPATCH
DCT_FAST_DISPATCHED_PATHS(DCT_DEFINE_DISPATCHED)
#endif
