// The pieces FastDCT is made of, for the scaling benchmark's cost breakdown and its variants.
// The console program calls only FastDCT (dct/dct.h).
#ifndef DCT_FAST_DCT_PARTS_H
#define DCT_FAST_DCT_PARTS_H

#include <cstdint>

// table[i] = 0.5 / cos((2i+1) pi / (2L)) for i < L/2, the angle built by repeated addition.
void FillTable(double* table, std::int32_t L);

// One decomposition pass over src[0..n-1]: every block of length L becomes its sums (first
// half) and its differences scaled by table[0..L/2-1] (second half) in dst.
void DecomposePass(const double* src, double* dst, const double* table, std::int32_t n,
                   std::int32_t L);

// One recombination pass over src[0..n-1]: every block of length L holds its even outputs in
// its first half and the transform of its differences in its second; dst gets them
// interleaved, adjacent odd terms added, the last one taken alone.
void RecombinePass(const double* src, double* dst, std::int32_t n, std::int32_t L);

// The length b of the blocks that run all their short passes one block at a time.
std::int32_t CachedBlockLength(std::int32_t N);

// The tables of the lengths b, b/2, ..., 2 side by side, length L's at tables[b - L].
void FillCachedTables(double* tables, std::int32_t b);

// The passes of blocks of length b or less, one block of length b after the other: the
// decomposition for L = b down to 2, then the recombination for L = 4 up to b.
void TransformCachedBlocks(double*& src, double*& dst, const double* tables, std::int32_t N,
                           std::int32_t b);

// The recombination passes for L = 2b up to N, each over the whole array.
void RecombineLarge(double*& src, double*& dst, std::int32_t N, std::int32_t b);

// Both stages for N > 1 with every table ready, length L's at tables[N - L] (N - 1 entries):
// exactly the butterflies FastDCT runs. The input is in src; the result ends in src.
void LeeStages(double*& src, double*& dst, const double* tables, std::int32_t N);

#endif
