// FastDCT's insides that the benchmark and the tests reach: its processor paths, its tables
// and its stages. The console program calls only FastDCT (dct/dct.h), which takes the widest
// path at hand; everything here runs on the path FastDCT takes unless a path is named, so it
// gives FastDCT's bits and its speed.
#ifndef DCT_FAST_DCT_INTERNALS_H
#define DCT_FAST_DCT_INTERNALS_H

#include <cstddef>
#include <cstdint>

// The processor paths FastDCT's passes are compiled for, one row each, widest first. Every
// path performs the same scalar operations on the same operands, so all give the same bits;
// they differ only in how many butterflies run side by side. A row is
//   X(Name, label, shown, feature, width, Lanes)
//  - Name: FastPath::kName, and kNamePasses, its passes (dct/fast_dct_passes.h);
//  - label: its name in the tests' names and in DCT_EXPECTED_FAST_PATH;
//  - shown: its name in the scaling report's context (fastdct_path);
//  - feature: what the processor must have, as __builtin_cpu_supports and the passes' target
//    attribute spell it (none for the baseline);
//  - width: the doubles one of its vector registers holds, which makes it wider than another;
//  - Lanes: the form of the lanes its passes' bodies work on (dct/fast_dct_lanes.h).
// The dispatched paths are built where the processor query is (DCT_CPU_DISPATCH); the
// baseline, last, needs nothing of the processor and is in every build. A new path is its row
// here and, if no form of lanes suits it, a form in dct/fast_dct_lanes.h.
#define DCT_FAST_DISPATCHED_PATHS(X)                        \
    X(Avx512, "AVX512", "AVX-512", "avx512f", 8, WideLanes) \
    X(Avx2, "AVX2", "AVX2", "avx2", 4, NarrowLanes)
#define DCT_FAST_BASELINE_PATH(X) X(Baseline, "Baseline", "baseline", "", 2, NarrowLanes)
#define DCT_FAST_PATHS(X) DCT_FAST_DISPATCHED_PATHS(X) DCT_FAST_BASELINE_PATH(X)

#define DCT_FAST_PATH_ENUMERATOR(Name, label, shown, feature, width, Lanes) k##Name,
enum class FastPath { DCT_FAST_PATHS(DCT_FAST_PATH_ENUMERATOR) };
#undef DCT_FAST_PATH_ENUMERATOR

// What the benchmark and the tests read of a path's row.
struct FastPathRow {
    FastPath path;
    const char* label;
    const char* shown;
    int width;
};

#define DCT_FAST_PATH_ROW(Name, label, shown, feature, width, Lanes) \
    {FastPath::k##Name, label, shown, width},
inline constexpr FastPathRow kFastPaths[] = {DCT_FAST_PATHS(DCT_FAST_PATH_ROW)};
#undef DCT_FAST_PATH_ROW

constexpr std::size_t kFastPathCount = sizeof kFastPaths / sizeof kFastPaths[0];
static_assert(kFastPaths[kFastPathCount - 1].path == FastPath::kBaseline,
              "the baseline, which every build has, is the last path");

// The row of path (the enumerators and the rows come in the same order).
constexpr const FastPathRow& FastPathRowOf(FastPath path)
{
    return kFastPaths[static_cast<std::size_t>(path)];
}

// True when this build holds the path and the processor runs it; otherwise false, with *why
// (when why is not null) set to a sentence saying which of the two is missing.
bool FastPathRuns(FastPath path, const char** why);

// The path FastDCT takes: the widest one that runs.
FastPath ChosenFastPath();

// FastDCT with its passes taken from path; every value becomes NaN when the path does not run.
void FastDCTOnPath(double* values, std::int32_t N, FastPath path);

// table[i] = 0.5 / cos((2i+1) pi / (2L)) for i < L/2, the angle built by repeated addition.
void FillTable(double* table, std::int32_t L);

// The tables of the lengths b, b/2, ..., 2 side by side, length L's at tables[b - L]
// (b - 1 entries).
void FillLowerTables(double* tables, std::int32_t b);

// The decomposition passes of lengths L and L/2 in one sweep over src[0..n-1] (L >= 32), with
// their tables table[0..L/2-1] and halfTable[0..L/4-1]: the same outputs as the two passes.
void DecomposeTwoPass(const double* src, double* dst, const double* table, const double* halfTable,
                      std::int32_t n, std::int32_t L);

// The recombination passes of lengths L/2 and L in one sweep over src[0..n-1] (L >= 32): the
// same outputs as the two passes.
void RecombineTwoPass(const double* src, double* dst, std::int32_t n, std::int32_t L);

// Every pass of the blocks of length L in src[0..n-1] (n a multiple of L), down to 2 and back
// up, with the tables of lengths top ... 2 at tables[top - L]. The result ends in src; src and
// dst are swapped when it was written to the other half.
void TransformBlocks(double*& src, double*& dst, const double* tables, std::int32_t top,
                     std::int32_t n, std::int32_t L);

// Both stages for N > 1 with every table ready, length L's at tables[N - L] (N - 1 entries):
// exactly the butterflies FastDCT runs, read from values and written back to values, with
// scratch's 2N doubles between. The mean is not yet divided by N.
void LeeStages(double* values, double* scratch, const double* tables, std::int32_t N);

#endif
