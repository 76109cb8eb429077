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
//    the passes take them eight at a time on lanes (dct/fast_dct_lanes.h) that the compiler
//    keeps in vector registers (there is no reduction to reassociate and no fused
//    multiply-add);
//  - from length 64 on, two passes share each sweep over the data;
//  - a pass over blocks of length L touches each block alone, so the long blocks are taken
//    one at a time, depth first, and once a region is small enough to stay in the first-level
//    cache it runs all its remaining passes before the next region is read;
//  - the blocks of length 16 run all seven of their passes in registers, eight blocks at once,
//    element j of the eight blocks side by side.
#include "dct/dct.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "dct/common.h"
#include "dct/fast_dct_lanes.h"
#include "dct/fast_dct_parts.h"
#include "dct/fast_dct_paths.h"

namespace {

// Regions of this many doubles or fewer run all their passes before the next region: with its
// scratch partner a region takes 2 * 8 * 1024 bytes, which stays in a first-level data cache.
constexpr std::int32_t kCachedRegion = 1024;

// From this length on, the decomposition passes of L and L/2 share one sweep, and so do the
// recombination passes of L/2 and L: each value is read and written once for two passes.
constexpr std::int32_t kPairedFrom = 4 * kKernelBlock;

bool IsPowerOfTwoLength(std::int32_t N)
{
    return N > 0 && (N & (N - 1)) == 0;
}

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
DCT_KERNEL void RecombineBody(const double* __restrict src, double* __restrict dst,
                              std::int32_t n, std::int32_t L)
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
                                 const double* __restrict table,
                                 const double* __restrict half_table, std::int32_t n,
                                 std::int32_t L)
{
    const std::int32_t h = L / 2;
    const std::int32_t q = L / 4;
    for (std::int32_t o = 0; o < n; o += L) {
        const double* x = src + o;
        double* y = dst + o;
        for (std::int32_t m = 0; m < q; m += kLanes) {
            Lanes a, b, c, e, t_low, t_high, t_half;
            LoadLanes(x + m, a);
            LoadReversedLanes(x + h - kLanes - m, b);
            LoadLanes(x + h + m, c);
            LoadReversedLanes(x + L - kLanes - m, e);
            LoadLanes(table + m, t_low);
            LoadReversedLanes(table + h - kLanes - m, t_high);
            LoadLanes(half_table + m, t_half);
            Lanes s_low, s_high, d_low, d_high, out;
            AddLanes(a, e, s_low);
            AddLanes(b, c, s_high);
            ScaledDifferenceLanes(a, e, t_low, d_low);
            ScaledDifferenceLanes(b, c, t_high, d_high);
            AddLanes(s_low, s_high, out);
            StoreLanes(out, y + m);
            ScaledDifferenceLanes(s_low, s_high, t_half, out);
            StoreLanes(out, y + q + m);
            AddLanes(d_low, d_high, out);
            StoreLanes(out, y + h + m);
            ScaledDifferenceLanes(d_low, d_high, t_half, out);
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
            Lanes ed, de, dd, after, ed_next, de_next, dd_next, d_odd;
            LoadLanes(ED + k, ed);
            LoadLanesAfter(ED, k, q, after);
            NextLanes(ed, after, ed_next);
            LoadLanes(DE + k, de);
            LoadLanesAfter(DE, k, q, after);
            NextLanes(de, after, de_next);
            LoadLanes(DD + k, dd);
            LoadLanesAfter(DD, k, q, after);
            NextLanes(dd, after, dd_next);
            AddLanes(dd, dd_next, d_odd);
            Lanes out[4];
            LoadLanes(EE + k, out[0]);
            AddLanes(de, d_odd, out[1]);
            AddLanes(ed, ed_next, out[2]);
            AddLanes(d_odd, de_next, out[3]);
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

// One path: the five passes compiled for one instruction set.
struct PassSet {
    void (*decompose)(const double*, double*, const double*, std::int32_t, std::int32_t);
    void (*recombine)(const double*, double*, std::int32_t, std::int32_t);
    void (*decompose_two)(const double*, double*, const double*, const double*, std::int32_t,
                          std::int32_t);
    void (*recombine_two)(const double*, double*, std::int32_t, std::int32_t);
    void (*sixteens)(const double*, double*, const double*, std::int32_t);
};

// The passes of one path: each a function compiled with the path's target attribute (TARGET,
// empty for the baseline) around the body above on the path's lanes (NameLanes), and the set
// of them as kName.
#define DCT_DEFINE_PATH(Name, TARGET)                                                        \
    TARGET void Decompose##Name(const double* __restrict src, double* __restrict dst,        \
                                const double* __restrict table, std::int32_t n,              \
                                std::int32_t L)                                              \
    {                                                                                        \
        DecomposeBody<Name##Lanes>(src, dst, table, n, L);                                   \
    }                                                                                        \
    TARGET void Recombine##Name(const double* __restrict src, double* __restrict dst,        \
                                std::int32_t n, std::int32_t L)                              \
    {                                                                                        \
        RecombineBody<Name##Lanes>(src, dst, n, L);                                          \
    }                                                                                        \
    TARGET void DecomposeTwo##Name(const double* __restrict src, double* __restrict dst,     \
                                   const double* __restrict table,                           \
                                   const double* __restrict half_table, std::int32_t n,      \
                                   std::int32_t L)                                           \
    {                                                                                        \
        DecomposeTwoBody<Name##Lanes>(src, dst, table, half_table, n, L);                    \
    }                                                                                        \
    TARGET void RecombineTwo##Name(const double* __restrict src, double* __restrict dst,     \
                                   std::int32_t n, std::int32_t L)                           \
    {                                                                                        \
        RecombineTwoBody<Name##Lanes>(src, dst, n, L);                                       \
    }                                                                                        \
    TARGET void Sixteens##Name(const double* __restrict src, double* __restrict dst,         \
                               const double* __restrict tables, std::int32_t n)              \
    {                                                                                        \
        SixteensBody<Name##Lanes>(src, dst, tables, n);                                      \
    }                                                                                        \
    constexpr PassSet k##Name = {Decompose##Name, Recombine##Name, DecomposeTwo##Name,       \
                                 RecombineTwo##Name, Sixteens##Name};

DCT_DEFINE_PATH(Baseline, )
#if DCT_CPU_DISPATCH
DCT_DEFINE_PATH(Avx2, DCT_TARGET_AVX2)
DCT_DEFINE_PATH(Avx512, DCT_TARGET_AVX512)
#endif

// The passes of a path that runs; the baseline for any other.
const PassSet& PassesOf(FastPath path)
{
#if DCT_CPU_DISPATCH
    if (path == FastPath::kAvx512 && FastPathRuns(path, nullptr))
        return kAvx512;
    if (path == FastPath::kAvx2 && FastPathRuns(path, nullptr))
        return kAvx2;
#else
    (void)path;
#endif
    return kBaseline;
}

// Chosen once, at the first call; a later call pays one load of a ready pointer.
const PassSet& ChosenPasses()
{
    static const PassSet* const chosen = &PassesOf(ChosenFastPath());
    return *chosen;
}

// All the passes of the blocks of length L in src[0..n-1], down to length 2 and back up; the
// tables of lengths top, top/2, ..., 2 sit side by side, length L's at tables[top - L]. A
// region too large for the first-level cache goes one block at a time, so each block's
// passes stay in the cache its size fits. From length 64 on the passes go two to a sweep,
// and the blocks of 16 go through the register kernel; from a length 4^k the pairs end just
// above the kernel. Every block of one length makes the same number of passes, so all end in
// the same half: src and dst are swapped when that is dst.
void BlocksWith(const PassSet& p, double*& src, double*& dst, const double* tables,
                std::int32_t top, std::int32_t n, std::int32_t L)
{
    if (L == 1)
        return;
    if (n > kCachedRegion && n > L) {
        bool moved = false;
        for (std::int32_t o = 0; o < n; o += L) {
            double* s = src + o;
            double* d = dst + o;
            BlocksWith(p, s, d, tables, top, L, L);
            moved = s != src + o;
        }
        if (moved)
            std::swap(src, dst);
        return;
    }
    if (L == kKernelBlock && n % (kLanes * kKernelBlock) == 0) {
        p.sixteens(src, dst, tables + (top - L), n);
        std::swap(src, dst);
        return;
    }
    if (L >= kPairedFrom) {
        p.decompose_two(src, dst, tables + (top - L), tables + (top - L / 2), n, L);
        std::swap(src, dst);
        BlocksWith(p, src, dst, tables, top, n, L / 4);
        p.recombine_two(src, dst, n, L);
        std::swap(src, dst);
        return;
    }
    p.decompose(src, dst, tables + (top - L), n, L);
    std::swap(src, dst);
    BlocksWith(p, src, dst, tables, top, n, L / 2);
    if (L > 2) {
        p.recombine(src, dst, n, L);
        std::swap(src, dst);
    }
}

// Whether the first two decomposition passes, and the last two recombination passes, share a
// sweep: when N is a power of 4, so that the lengths below pair up down to the kernel's. (N
// is a power of two; its one bit is at an even place.)
bool PairedAtTop(std::int32_t N)
{
    return N >= kPairedFrom && (N & 0x55555555) != 0;
}

// Both stages from values back to values, with scratch's 2N doubles between: length N's
// table at top_table, the shorter lengths' side by side at tables (length L's at
// tables[N/2 - L]). The first sweep reads values and the last writes them, so no pass is a
// copy; top_table may lie in scratch's second half, which the first sweep does not write.
void StagesWith(const PassSet& p, double* values, double* scratch, const double* top_table,
                const double* tables, std::int32_t N)
{
    double* src = scratch;
    double* dst = scratch + N;
    if (PairedAtTop(N)) {
        p.decompose_two(values, src, top_table, tables, N, N);
        BlocksWith(p, src, dst, tables, N / 2, N, N / 4);
        p.recombine_two(src, values, N, N);
    } else {
        p.decompose(values, src, top_table, N, N);
        BlocksWith(p, src, dst, tables, N / 2, N, N / 2);
        p.recombine(src, values, N, N);
    }
}

void FastDCTWith(const PassSet& p, double* values, std::int32_t N)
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
    // Each table made once: the whole array's N / 2 entries in the second half of the
    // scratch, until the first sweep has used them, and the N / 2 - 1 of every shorter
    // length in the table, so that the first sweep can take two lengths at once.
    double* top_table = scratch + N;
    FillTable(top_table, N);
    FillLowerTables(table, N / 2);
    StagesWith(p, values, scratch, top_table, table, N);
    // Only the DC term is scaled. N is a power of two, so 1 / N is exact and a multiplication
    // by it would give the same bits; the division is kept because it is the mean's own
    // operation, the one SlowDCT performs, where at other lengths a reciprocal would not agree.
    values[0] = values[0] / static_cast<double>(N);
    delete[] table;
    delete[] scratch;
}

}  // namespace

bool FastPathRuns(FastPath path, const char** why)
{
    const char* missing = nullptr;
#if DCT_CPU_DISPATCH
    __builtin_cpu_init();
    if (path == FastPath::kAvx512 && !__builtin_cpu_supports("avx512f"))
        missing = "the processor does not run AVX-512 (avx512f)";
    if (path == FastPath::kAvx2 && !__builtin_cpu_supports("avx2"))
        missing = "the processor does not run AVX2";
#else
    if (path != FastPath::kBaseline)
        missing = "this build has the baseline path only (no processor dispatch here)";
#endif
    if (missing != nullptr && why != nullptr)
        *why = missing;
    return missing == nullptr;
}

FastPath ChosenFastPath()
{
    for (FastPath path : {FastPath::kAvx512, FastPath::kAvx2}) {
        if (FastPathRuns(path, nullptr))
            return path;
    }
    return FastPath::kBaseline;
}

void FastDCTOnPath(double* values, std::int32_t N, FastPath path)
{
    if (!FastPathRuns(path, nullptr)) {
        FillWithNaN(values, N);
        return;
    }
    FastDCTWith(PassesOf(path), values, N);
}

void FastDCT(double* values, std::int32_t N)
{
    FastDCTWith(ChosenPasses(), values, N);
}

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

void DecomposePass(const double* src, double* dst, const double* table, std::int32_t n,
                   std::int32_t L)
{
    ChosenPasses().decompose(src, dst, table, n, L);
}

void RecombinePass(const double* src, double* dst, std::int32_t n, std::int32_t L)
{
    ChosenPasses().recombine(src, dst, n, L);
}

void DecomposeTwoPass(const double* src, double* dst, const double* table,
                      const double* half_table, std::int32_t n, std::int32_t L)
{
    ChosenPasses().decompose_two(src, dst, table, half_table, n, L);
}

void RecombineTwoPass(const double* src, double* dst, std::int32_t n, std::int32_t L)
{
    ChosenPasses().recombine_two(src, dst, n, L);
}

void SixteensPass(const double* src, double* dst, const double* tables, std::int32_t n)
{
    ChosenPasses().sixteens(src, dst, tables, n);
}

void TransformBlocks(double*& src, double*& dst, const double* tables, std::int32_t top,
                     std::int32_t n, std::int32_t L)
{
    BlocksWith(ChosenPasses(), src, dst, tables, top, n, L);
}

void LeeStages(double* values, double* scratch, const double* tables, std::int32_t N)
{
    StagesWith(ChosenPasses(), values, scratch, tables, tables + N / 2, N);
}
