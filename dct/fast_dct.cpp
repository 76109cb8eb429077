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
//  - the blocks of length 16 run all seven of their passes in registers, eight blocks at once,
//    element j of the eight blocks side by side.
#include "dct/dct.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>

#include "dct/common.h"
#include "dct/fast_dct_paths.h"
#include "dct/fast_dct_parts.h"

// On x86-64 with GCC or Clang the passes are compiled three times, for the baseline (two
// doubles to a vector), AVX2 (four) and AVX-512 (eight), and the first call picks the widest
// the processor runs. Each copy is a function compiled for its instruction set around the same
// body, which is forced inline so that it is compiled anew inside each. AVX-512 has fused
// multiply-add instructions, but contraction is off in every copy (-ffp-contract=off, and the
// pragma in dct/common.h), so every copy runs the same scalar operations lane by lane and
// gives the same bits. Elsewhere the baseline alone is built: on other processors, with other
// compilers, on Windows (whose GCC cannot align the stack for 256-bit spills) and on macOS
// (where the processor query is not certain to link).
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(DCT_NO_CPU_DISPATCH)
#define DCT_CPU_DISPATCH 1
#define DCT_KERNEL inline __attribute__((always_inline))
#define DCT_TARGET_AVX2 __attribute__((target("avx2")))
#define DCT_TARGET_AVX512 __attribute__((target("avx512f")))
#else
#define DCT_CPU_DISPATCH 0
#define DCT_KERNEL inline
#endif

namespace {

// Regions of this many doubles or fewer run all their passes before the next region: with its
// scratch partner a region takes 2 * 8 * 2048 bytes, which stays in a first-level data cache.
constexpr std::int32_t kCachedRegion = 1024;

// The register kernel's blocks of 16, eight at a time: x[j] holds element j of the eight
// blocks, one lane each.
constexpr std::int32_t kLanes = 8;
constexpr std::int32_t kKernelBlock = 16;

// From this length on, the decomposition passes of L and L/2 share one sweep, and so do the
// recombination passes of L/2 and L: each value is read and written once for two passes.
constexpr std::int32_t kPairedFrom = 4 * kKernelBlock;

bool IsPowerOfTwoLength(std::int32_t N)
{
    return N > 0 && (N & (N - 1)) == 0;
}

// The scratch and the table start on a cache line, so every vector of eight doubles the passes
// move lies in one line: the allocator's 16-byte alignment makes most of them straddle two,
// and each such load or store costs about twice as much.
constexpr std::align_val_t kCacheLine{64};

double* AcquireLineAligned(std::size_t count)
{
    return new (kCacheLine, std::nothrow) double[count];
}

// The array delete that matches the aligned array new above.
void ReleaseLineAligned(double* doubles)
{
    ::operator delete[](doubles, kCacheLine);
}

#if defined(__GNUC__) && !defined(DCT_PORTABLE_LANES)
// GCC's and Clang's vector extension: eight doubles that the compiler keeps in registers and
// splits into as many operations as the instruction set needs. Each lane of an operation is
// the scalar operation on that lane's operands.
typedef double Lanes __attribute__((vector_size(64)));
typedef long long LaneIndex __attribute__((vector_size(64)));
// The same eight doubles anywhere in an array of doubles: one unaligned load or store. (A
// memcpy into a Lanes is the same move, but GCC 11 makes it two halves through the stack.)
typedef double UnalignedLanes __attribute__((vector_size(64), aligned(8), may_alias));

#if defined(__clang__) || __GNUC__ >= 12
#define DCT_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define DCT_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, LaneIndex{__VA_ARGS__})
#endif

DCT_KERNEL void LoadLanes(const double* p, Lanes& v)
{
    v = *reinterpret_cast<const UnalignedLanes*>(p);
}

DCT_KERNEL void StoreLanes(const Lanes& v, double* p)
{
    *reinterpret_cast<UnalignedLanes*>(p) = v;
}

// v[k] = p[7 - k]: the values a butterfly pairs with, which run backwards through the block.
DCT_KERNEL void LoadReversedLanes(const double* p, Lanes& v)
{
    const Lanes forward = *reinterpret_cast<const UnalignedLanes*>(p);
    v = DCT_SHUFFLE(forward, forward, 7, 6, 5, 4, 3, 2, 1, 0);
}

// next[k] = v[k + 1], and next[7] = after[0]: each value's right neighbour, from v and the
// lanes that follow it.
DCT_KERNEL void NextLanes(const Lanes& v, const Lanes& after, Lanes& next)
{
    next = DCT_SHUFFLE(v, after, 1, 2, 3, 4, 5, 6, 7, 8);
}

// p[2k] = even[k], p[2k + 1] = odd[k].
DCT_KERNEL void StoreInterleaved(const Lanes& even, const Lanes& odd, double* p)
{
    StoreLanes(DCT_SHUFFLE(even, odd, 0, 8, 1, 9, 2, 10, 3, 11), p);
    StoreLanes(DCT_SHUFFLE(even, odd, 4, 12, 5, 13, 6, 14, 7, 15), p + kLanes);
}

// p[4k + i] = v[i][k]: two rounds of interleaving, pairs of values and then pairs of pairs.
DCT_KERNEL void StoreInterleavedFour(const Lanes* v, double* p)
{
    const Lanes low01 = DCT_SHUFFLE(v[0], v[1], 0, 8, 1, 9, 2, 10, 3, 11);
    const Lanes high01 = DCT_SHUFFLE(v[0], v[1], 4, 12, 5, 13, 6, 14, 7, 15);
    const Lanes low23 = DCT_SHUFFLE(v[2], v[3], 0, 8, 1, 9, 2, 10, 3, 11);
    const Lanes high23 = DCT_SHUFFLE(v[2], v[3], 4, 12, 5, 13, 6, 14, 7, 15);
    StoreLanes(DCT_SHUFFLE(low01, low23, 0, 1, 8, 9, 2, 3, 10, 11), p);
    StoreLanes(DCT_SHUFFLE(low01, low23, 4, 5, 12, 13, 6, 7, 14, 15), p + kLanes);
    StoreLanes(DCT_SHUFFLE(high01, high23, 0, 1, 8, 9, 2, 3, 10, 11), p + 2 * kLanes);
    StoreLanes(DCT_SHUFFLE(high01, high23, 4, 5, 12, 13, 6, 7, 14, 15), p + 3 * kLanes);
}

DCT_KERNEL void AddLanes(const Lanes& a, const Lanes& b, Lanes& sum)
{
    sum = a + b;
}

DCT_KERNEL void ScaledDifferenceLanes(const Lanes& a, const Lanes& b, double t, Lanes& d)
{
    d = (a - b) * t;
}

DCT_KERNEL void ScaledDifferenceLanes(const Lanes& a, const Lanes& b, const Lanes& t, Lanes& d)
{
    d = (a - b) * t;
}

DCT_KERNEL void CopyLanes(const Lanes& a, Lanes& b)
{
    b = a;
}

// rows[i] becomes column i of the 8 x 8 matrix whose rows were rows[0..7]: three rounds of
// exchanging 1 x 1, 2 x 2 and 4 x 4 sub-blocks between pairs of rows. Moves only, no arithmetic.
DCT_KERNEL void Transpose(Lanes* rows)
{
    Lanes t[kLanes];
    for (int i = 0; i < kLanes; i += 2) {
        t[i] = DCT_SHUFFLE(rows[i], rows[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[i + 1] = DCT_SHUFFLE(rows[i], rows[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int i : {0, 1, 4, 5}) {
        rows[i] = DCT_SHUFFLE(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        rows[i + 2] = DCT_SHUFFLE(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i) {
        t[i] = DCT_SHUFFLE(rows[i], rows[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        t[i + 4] = DCT_SHUFFLE(rows[i], rows[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    for (int i = 0; i < kLanes; ++i)
        rows[i] = t[i];
}

// x[j] = element j of the eight blocks of 16 at src: the blocks are loaded as the rows of two
// 8 x 8 matrices, and those are transposed.
DCT_KERNEL void LoadBlocks(const double* src, Lanes* x)
{
    for (std::int32_t i = 0; i < kLanes; ++i) {
        LoadLanes(src + kKernelBlock * i, x[i]);
        LoadLanes(src + kKernelBlock * i + kLanes, x[kLanes + i]);
    }
    Transpose(x);
    Transpose(x + kLanes);
}

DCT_KERNEL void StoreBlocks(Lanes* y, double* dst)
{
    Transpose(y);
    Transpose(y + kLanes);
    for (std::int32_t i = 0; i < kLanes; ++i) {
        StoreLanes(y[i], dst + kKernelBlock * i);
        StoreLanes(y[kLanes + i], dst + kKernelBlock * i + kLanes);
    }
}
#else
// Any other compiler: the lanes are plain arrays and every operation a loop over them. The
// same operations on the same operands; GCC keeps such arrays in memory, not in registers, so
// its stages run about 10 % slower this way.
typedef double Lanes[kLanes];

DCT_KERNEL void LoadLanes(const double* p, Lanes& v)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        v[k] = p[k];
}

DCT_KERNEL void StoreLanes(const Lanes& v, double* p)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        p[k] = v[k];
}

DCT_KERNEL void LoadReversedLanes(const double* p, Lanes& v)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        v[k] = p[kLanes - 1 - k];
}

DCT_KERNEL void NextLanes(const Lanes& v, const Lanes& after, Lanes& next)
{
    for (std::int32_t k = 0; k < kLanes - 1; ++k)
        next[k] = v[k + 1];
    next[kLanes - 1] = after[0];
}

DCT_KERNEL void StoreInterleaved(const Lanes& even, const Lanes& odd, double* p)
{
    for (std::int32_t k = 0; k < kLanes; ++k) {
        p[2 * k] = even[k];
        p[2 * k + 1] = odd[k];
    }
}

DCT_KERNEL void StoreInterleavedFour(const Lanes* v, double* p)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        for (std::int32_t i = 0; i < 4; ++i)
            p[4 * k + i] = v[i][k];
}

DCT_KERNEL void AddLanes(const Lanes& a, const Lanes& b, Lanes& sum)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        sum[k] = a[k] + b[k];
}

DCT_KERNEL void ScaledDifferenceLanes(const Lanes& a, const Lanes& b, double t, Lanes& d)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        d[k] = (a[k] - b[k]) * t;
}

DCT_KERNEL void ScaledDifferenceLanes(const Lanes& a, const Lanes& b, const Lanes& t, Lanes& d)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        d[k] = (a[k] - b[k]) * t[k];
}

DCT_KERNEL void CopyLanes(const Lanes& a, Lanes& b)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        b[k] = a[k];
}

DCT_KERNEL void LoadBlocks(const double* src, Lanes* x)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        for (std::int32_t j = 0; j < kKernelBlock; ++j)
            x[j][k] = src[kKernelBlock * k + j];
}

DCT_KERNEL void StoreBlocks(Lanes* y, double* dst)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        for (std::int32_t j = 0; j < kKernelBlock; ++j)
            dst[kKernelBlock * k + j] = y[j][k];
}
#endif

// The decomposition pass of length L over x[0..15], eight blocks side by side: exactly the
// scalar butterflies, eight at a time.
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
// neighbouring elements (a cache line, as the scratch is laid out); the shorter blocks, which
// only transforms of 64 or fewer reach, go one at a time.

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

// Butterflies j ... j + 7 of a block x[0..L-1]: x[j + k] with x[L - 1 - j - k], the second
// read backwards from eight below.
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

// The lanes after those at p[k], k < count, within a run of count values; past the run's end
// there is nothing, and p[k] itself stands in: the one output that would take it is written
// again after the loop.
DCT_KERNEL void LoadLanesAfter(const double* p, std::int32_t k, std::int32_t count, Lanes& after)
{
    LoadLanes(p + (k + kLanes < count ? k + kLanes : k), after);
}

// Outputs 2j ... 2j + 15 of a block x[0..L-1]: the even ones x[j + k], the odd ones
// D[j + k] + D[j + k + 1] with D = x + L/2.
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
        // The last odd output has no neighbour to add: it is taken alone.
        y[L - 1] = D[h - 1];
    }
}

// Two decomposition passes in one sweep: each block of length L is split into its sums and
// differences, and each of those halves at once into its own, so every value is read and
// written once for two passes. For m < L/4 the four values x[m], x[L/2-1-m], x[L/2+m] and
// x[L-1-m] give two sums and two differences of length L, and those give the four outputs of
// length L/2, each the same operation on the same operands as in the two single passes. Eight
// values of m go side by side; L is 32 or more.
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
        // The last odd values of both half-length blocks, and of the block, are taken alone.
        y[L - 3] = DE[q - 1] + DD[q - 1];
        y[L - 2] = ED[q - 1];
        y[L - 1] = DD[q - 1];
    }
}

// Blocks of 16, eight at a time: the eight blocks are loaded so that x[j] holds element j of
// every block, the four decomposition passes and three recombination passes run on x and y,
// which stay in registers, and the eight results go back to their blocks. n is a multiple
// of 128.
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
// empty for the baseline) around the body above, and the set of them as kName.
#define DCT_DEFINE_PATH(Name, TARGET)                                                          \
    TARGET void Decompose##Name(const double* __restrict src, double* __restrict dst,        \
                                const double* __restrict table, std::int32_t n,              \
                                std::int32_t L)                                              \
    {                                                                                        \
        DecomposeBody(src, dst, table, n, L);                                                \
    }                                                                                        \
    TARGET void Recombine##Name(const double* __restrict src, double* __restrict dst,        \
                                std::int32_t n, std::int32_t L)                              \
    {                                                                                        \
        RecombineBody(src, dst, n, L);                                                       \
    }                                                                                        \
    TARGET void DecomposeTwo##Name(const double* __restrict src, double* __restrict dst,     \
                                   const double* __restrict table,                           \
                                   const double* __restrict half_table, std::int32_t n,      \
                                   std::int32_t L)                                           \
    {                                                                                        \
        DecomposeTwoBody(src, dst, table, half_table, n, L);                                 \
    }                                                                                        \
    TARGET void RecombineTwo##Name(const double* __restrict src, double* __restrict dst,     \
                                   std::int32_t n, std::int32_t L)                           \
    {                                                                                        \
        RecombineTwoBody(src, dst, n, L);                                                    \
    }                                                                                        \
    TARGET void Sixteens##Name(const double* __restrict src, double* __restrict dst,         \
                               const double* __restrict tables, std::int32_t n)              \
    {                                                                                        \
        SixteensBody(src, dst, tables, n);                                                   \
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
// passes stay in the cache its size fits; a block whose halves are still too large has its
// two longest decomposition passes, and later its two longest recombination passes, done in
// one sweep each, so it crosses the slower cache half as often. The blocks of 16 go through
// the register kernel. Every block of one length makes the same number of passes, so all end
// in the same half: src and dst are swapped when that is dst.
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

void FastDCTWith(const PassSet& p, double* values, std::int32_t N)
{
    if (N == 1)
        return;
    if (!IsPowerOfTwoLength(N)) {
        FillWithNaN(values, N);
        return;
    }
    double* scratch = AcquireLineAligned(2 * static_cast<std::size_t>(N));
    double* table = scratch == nullptr ? nullptr : AcquireLineAligned(N / 2);
    if (table == nullptr) {
        ReleaseLineAligned(scratch);
        FillWithNaN(values, N);
        return;
    }
    // The whole array's decomposition, then every shorter length's, each table made once:
    // N / 2 entries for the first pass, then N / 2 - 1 for all the others, in the same array.
    double* src = scratch;
    double* dst = scratch + N;
    FillTable(table, N);
    p.decompose(values, src, table, N, N);
    FillLowerTables(table, N / 2);
    BlocksWith(p, src, dst, table, N / 2, N, N / 2);
    p.recombine(src, values, N, N);
    // Only the DC term is scaled. N is a power of two, so 1 / N is exact and a multiplication
    // by it would give the same bits; the division is kept because it is the mean's own
    // operation, the one SlowDCT performs, where at other lengths a reciprocal would not agree.
    values[0] = values[0] / static_cast<double>(N);
    ReleaseLineAligned(table);
    ReleaseLineAligned(scratch);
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
    const PassSet& p = ChosenPasses();
    double* src = scratch;
    double* dst = scratch + N;
    p.decompose(values, src, tables, N, N);
    BlocksWith(p, src, dst, tables + N / 2, N / 2, N, N / 2);
    p.recombine(src, values, N, N);
}
