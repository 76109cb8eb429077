// The processor paths FastDCT's passes are compiled for, and FastDCT on a path chosen by the
// caller: for the tests, which run every path the processor has, and for the benchmark.
// The console program calls only FastDCT (dct/dct.h), which takes the widest path at hand.
#ifndef DCT_FAST_DCT_PATHS_H
#define DCT_FAST_DCT_PATHS_H

#include <cstdint>

// Every path performs the same scalar operations on the same operands, so all give the same
// bits; they differ only in how many butterflies run side by side.
enum class FastPath { kBaseline, kAvx2, kAvx512 };

// True when this build holds the path and the processor runs it; otherwise false, with *why
// (when why is not null) set to a sentence saying which of the two is missing.
bool FastPathRuns(FastPath path, const char** why);

// The path FastDCT takes: the widest one that runs.
FastPath ChosenFastPath();

// FastDCT with its passes taken from path; every value becomes NaN when the path does not run.
void FastDCTOnPath(double* values, std::int32_t N, FastPath path);

#endif
