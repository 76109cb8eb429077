// Lee's algorithm with its table made once per length and its scratch kept between calls: a
// benchmark-only variant that shows what FastDCT's per-call table and scratch cost.
#ifndef BENCH_KEPT_TABLE_DCT_H
#define BENCH_KEPT_TABLE_DCT_H

#include <cstdint>

#include "bench/placed_arrays.h"

// The state kept between calls for one length N: every level's table, length L's at
// tables[N - L] (N - 1 entries in all), and the 2N doubles of scratch.
struct KeptTable {
    std::int32_t N;
    double* tables;
    double* scratch;
    PlacedDoubles block;  // both, each from a cache line
};

// Makes the tables for a power of two N >= 2, each entry straight from its angle (computed in
// long double and rounded once), and acquires the scratch. False when memory runs out.
bool MakeKeptTable(std::int32_t N, KeptTable* kept);
void ReleaseKeptTable(KeptTable* kept);

// values[0..N-1] replaced by their DCT-II in FastDCT's convention, with the same butterflies.
void KeptTableDCT(const KeptTable& kept, double* values);

#endif
