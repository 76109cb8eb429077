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
//
// This file holds the schedule, the tables and the choice of processor path; the passes'
// bodies, compiled once for each path, are in dct/fast_dct_kernels.cpp.
#include "dct/dct.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "dct/common.h"
#include "dct/fast_dct_internals.h"
#include "dct/fast_dct_passes.h"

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

// The passes of a path that runs; the baseline for any other.
const PassSet& PassesOf(FastPath path)
{
#if DCT_CPU_DISPATCH
#define DCT_PASSES_IF_RUNS(Name, label, shown, feature, width, Lanes) \
    if (path == FastPath::k##Name && FastPathRuns(path, nullptr))     \
        return k##Name##Passes;
    DCT_FAST_DISPATCHED_PATHS(DCT_PASSES_IF_RUNS)
#undef DCT_PASSES_IF_RUNS
#else
    (void)path;
#endif
    return kBaselinePasses;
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
        p.decomposeTwo(src, dst, tables + (top - L), tables + (top - L / 2), n, L);
        std::swap(src, dst);
        BlocksWith(p, src, dst, tables, top, n, L / 4);
        p.recombineTwo(src, dst, n, L);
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
// table at topTable, the shorter lengths' side by side at tables (length L's at
// tables[N/2 - L]). The first sweep reads values and the last writes them, so no pass is a
// copy; topTable may lie in scratch's second half, which the first sweep does not write.
void StagesWith(const PassSet& p, double* values, double* scratch, const double* topTable,
                const double* tables, std::int32_t N)
{
    double* src = scratch;
    double* dst = scratch + N;
    if (PairedAtTop(N)) {
        p.decomposeTwo(values, src, topTable, tables, N, N);
        BlocksWith(p, src, dst, tables, N / 2, N, N / 4);
        p.recombineTwo(src, values, N, N);
    } else {
        p.decompose(values, src, topTable, N, N);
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
    double* topTable = scratch + N;
    FillTable(topTable, N);
    FillLowerTables(table, N / 2);
    StagesWith(p, values, scratch, topTable, table, N);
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
    // The query takes its feature as a literal, so each row gets a test of its own.
#define DCT_MISSING_UNLESS_RUN(Name, label, shown, feature, width, Lanes) \
    if (path == FastPath::k##Name && !__builtin_cpu_supports(feature))    \
        missing = "the processor does not run " shown " (" feature ")";
    DCT_FAST_DISPATCHED_PATHS(DCT_MISSING_UNLESS_RUN)
#undef DCT_MISSING_UNLESS_RUN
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
    for (const FastPathRow& row : kFastPaths) {
        if (FastPathRuns(row.path, nullptr))
            return row.path;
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

void DecomposeTwoPass(const double* src, double* dst, const double* table, const double* halfTable,
                      std::int32_t n, std::int32_t L)
{
    ChosenPasses().decomposeTwo(src, dst, table, halfTable, n, L);
}

void RecombineTwoPass(const double* src, double* dst, std::int32_t n, std::int32_t L)
{
    ChosenPasses().recombineTwo(src, dst, n, L);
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
