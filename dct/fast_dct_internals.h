// FastDCT's insides that the benchmark and the tests reach: its processor paths, its tables
// and its stages. The console program calls only FastDCT (dct/dct.h), which takes the widest
// path at hand; everything here runs on the path FastDCT takes unless a path is named, so it
// gives FastDCT's bits and its speed.
#ifndef DCT_FAST_DCT_INTERNALS_H
#define DCT_FAST_DCT_INTERNALS_H

#include <cstdint>

// The processor paths FastDCT's passes are compiled for. Every path performs the same scalar
// operations on the same operands, so all give the same bits; they differ only in how many
// butterflies run side by side.
enum class FastPath { kBaseline, kAvx2, kAvx512 };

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
