// What the scaling benchmark's rows share: the counters every row carries, the console's
// input, and FFTW's plans and times kept per length.
#ifndef BENCH_SCALING_ROWS_H
#define BENCH_SCALING_ROWS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// The console's input: the ramp 0, 1, ..., N-1.
std::vector<double> Ramp(std::int32_t N);

// ns per call, ns per N log2 N, the benchFFT speed figure 2.5 N log2 N / (time in us) and,
// when FFTW is built in, the ratio of this row's time to FFTW's at the same N (FFTW timed
// again right after the row). The error counter is NaN: a timing row does not measure it.
void SetCounters(benchmark::State& state, std::int32_t N);

// The relative L2 error of an accuracy row; its timing counters are NaN, since the one call
// it makes is not a timing.
void SetErrorCounters(benchmark::State& state, double error);

// FFTW's REDFT10 of length N, rescaled, through a plan made once per length. False when FFTW
// is not built in or cannot plan N.
bool HaveFftw();
bool RunFftwAt(std::int32_t N, double* values);

// Releases the plans made for the rows, once the last row has run.
void ReleaseFftwPlans();

// Registration of the two kinds of rows, each for its range of N.
void RegisterTimingRows();
void RegisterAccuracyRows();

#endif
