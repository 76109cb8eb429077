// The pieces FastDCT is made of, for the scaling benchmark's cost breakdown and its variants.
// The console program calls only FastDCT (dct/dct.h). Each pass runs on the processor path
// FastDCT takes (dct/fast_dct_paths.h), so these give FastDCT's bits and its speed.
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

// The decomposition passes of lengths L and L/2 in one sweep over src[0..n-1] (L >= 32), with
// their tables table[0..L/2-1] and half_table[0..L/4-1]: the same outputs as the two passes.
void DecomposeTwoPass(const double* src, double* dst, const double* table,
                      const double* half_table, std::int32_t n, std::int32_t L);

// The recombination passes of lengths L/2 and L in one sweep over src[0..n-1] (L >= 32): the
// same outputs as the two passes.
void RecombineTwoPass(const double* src, double* dst, std::int32_t n, std::int32_t L);

// The tables of the lengths b, b/2, ..., 2 side by side, length L's at tables[b - L]
// (b - 1 entries).
void FillLowerTables(double* tables, std::int32_t b);

// Eight blocks of length 16 at a time, every pass of each (decomposition for L = 16 down to
// 2, recombination for L = 4 up to 16) from src to dst, tables[0..14] the tables of 16, 8, 4
// and 2 side by side. n is a multiple of 128.
void SixteensPass(const double* src, double* dst, const double* tables, std::int32_t n);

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
