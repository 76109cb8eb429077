// What the scaling benchmark's rows share: the lengths they run to, the name of the row the
// others are compared with, and FFTW's plans kept per length.
#ifndef BENCH_SCALING_ROWS_H
#define BENCH_SCALING_ROWS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// The longest N of the direct sum's rows (N² terms: 0.16 s a call at 2^12) and of every other
// method's, timing and accuracy alike.
constexpr std::int32_t kLargestDirect = 1 << 12;
constexpr std::int32_t kLargestFast = 1 << 20;

// The seed of the accuracy rows' input (UniformInput): every run measures the same numbers.
constexpr std::uint64_t kAccuracySeed = 20240603;

// The timing row every other timing row's per_fftw ratio divides by.
constexpr char kFftwRowName[] = "FFTW_REDFT10";

// An accuracy row's counter: the reporter derives the timing counters from each row's time.
void SetErrorCounter(benchmark::State& state, double error);

// FFTW's REDFT10 of length N, rescaled, through a plan made once per length. False when FFTW
// is not built in or cannot plan N. The plan itself, for a timed loop that holds it (null in
// those cases).
struct FftwDCT;
bool HaveFftw();
bool RunFftwAt(std::int32_t N, double* values);
const FftwDCT* FftwPlanAt(std::int32_t N);

// Releases the plans made for the rows, once the last row has run.
void ReleaseFftwPlans();

// FFTW's wisdom from the file at path, before the first plan: *found false when there is no
// such file (the plans are then measured, and WriteFftwWisdom records them). False when the
// file is there but holds no wisdom FFTW can read. True, *found false, without FFTW.
bool ReadFftwWisdom(const char* path, bool* found);
// The wisdom of every plan made, after the last row; false when the file cannot be written.
bool WriteFftwWisdom(const char* path);

// Registration of the two kinds of rows, each for its range of N.
void RegisterTimingRows();
void RegisterAccuracyRows();

#endif
