// The kept-table variant of Lee's algorithm: its tables are made once, its scratch kept.
#include "bench/kept_table_dct.h"

#include <cmath>
#include <cstddef>

#include "dct/fast_dct_internals.h"

namespace {

// The shortest lengths as straight-line code: the whole recursion for one length L, its
// blocks' sums and differences in locals, so nothing goes through memory or a loop test and a
// call costs little more than its arithmetic. table is length L's table; the half-length
// table follows it at table + L / 2, as MakeKeptTable lays them out. Unscaled: X[0] is the sum.
template <int L>
inline void StraightLee(double* x, const double* table)
{
    constexpr int h = L / 2;
    double s[h];
    double d[h];
    for (int j = 0; j < h; ++j) {
        s[j] = x[j] + x[L - 1 - j];
        d[j] = (x[j] - x[L - 1 - j]) * table[j];
    }
    StraightLee<h>(s, table + h);
    StraightLee<h>(d, table + h);
    for (int k = 0; k < h - 1; ++k) {
        x[2 * k] = s[k];
        x[2 * k + 1] = d[k] + d[k + 1];
    }
    x[L - 2] = s[h - 1];
    // The last odd output has no neighbour to add: it is taken alone.
    x[L - 1] = d[h - 1];
}

template <>
inline void StraightLee<1>(double*, const double*)
{
}

// A copy on purpose: the same butterflies as SixteensBody (dct/fast_dct_kernels.cpp), but on
// four blocks, where that kernel takes eight and N = 64 leaves four.
// Four blocks side by side: x[j][b] is element j of block b, so every butterfly of a pass is
// one operation on four lanes, which the compiler runs in vector registers.
constexpr int kFour = 4;
typedef double FourLanes[kFour];

void DecomposeFour(const FourLanes* x, FourLanes* y, const double* table, int L, int n)
{
    const int h = L / 2;
    for (int o = 0; o < n; o += L) {
        for (int j = 0; j < h; ++j) {
            const int r = o + L - 1 - j;
            for (int b = 0; b < kFour; ++b) {
                y[o + j][b] = x[o + j][b] + x[r][b];
                y[o + h + j][b] = (x[o + j][b] - x[r][b]) * table[j];
            }
        }
    }
}

void RecombineFour(const FourLanes* x, FourLanes* y, int L, int n)
{
    const int h = L / 2;
    for (int o = 0; o < n; o += L) {
        for (int j = 0; j < h - 1; ++j) {
            for (int b = 0; b < kFour; ++b) {
                y[o + 2 * j][b] = x[o + j][b];
                y[o + 2 * j + 1][b] = x[o + h + j][b] + x[o + h + j + 1][b];
            }
        }
        for (int b = 0; b < kFour; ++b) {
            y[o + 2 * h - 2][b] = x[o + h - 1][b];
            y[o + 2 * h - 1][b] = x[o + 2 * h - 1][b];
        }
    }
}

// The four blocks of 16 at blocks[0..63], each transformed in place (unscaled), all seven
// passes on four lanes; tables holds the tables of 16, 8, 4 and 2 side by side.
void FourSixteens(double* blocks, const double* tables)
{
    constexpr int kBlock = 16;
    FourLanes x[kBlock];
    FourLanes y[kBlock];
    for (int b = 0; b < kFour; ++b)
        for (int j = 0; j < kBlock; ++j)
            x[j][b] = blocks[kBlock * b + j];
    DecomposeFour(x, y, tables, 16, kBlock);
    DecomposeFour(y, x, tables + 8, 8, kBlock);
    DecomposeFour(x, y, tables + 12, 4, kBlock);
    DecomposeFour(y, x, tables + 14, 2, kBlock);
    RecombineFour(x, y, 4, kBlock);
    RecombineFour(y, x, 8, kBlock);
    RecombineFour(x, y, 16, kBlock);
    for (int b = 0; b < kFour; ++b)
        for (int j = 0; j < kBlock; ++j)
            blocks[kBlock * b + j] = y[j][b];
}

}  // namespace

bool MakeKeptTable(std::int32_t N, KeptTable* kept)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    kept->N = N;
    // The tables and the scratch each from a line (bench/placed_arrays.h): the passes store
    // into the scratch and load it again soon after, as FFTW's arrays are aligned for its own.
    const std::size_t scratchOffset = WholeLines(static_cast<std::size_t>(N - 1));
    if (!PlaceDoubles(scratchOffset + 2 * static_cast<std::size_t>(N), kLineBytes, &kept->block)) {
        kept->tables = nullptr;
        kept->scratch = nullptr;
        return false;
    }
    kept->tables = kept->block.values;
    kept->scratch = kept->block.values + scratchOffset;
    for (std::int32_t L = N; L > 1; L /= 2) {
        double* table = kept->tables + (N - L);
        // Each angle from its own odd multiple, so no error accumulates along the table.
        for (std::int32_t i = 0; i < L / 2; ++i)
            table[i] = static_cast<double>(0.5L / std::cos(pi * (2 * i + 1) / (2.0L * L)));
    }
    return true;
}

void ReleaseKeptTable(KeptTable* kept)
{
    ReleasePlacedDoubles(&kept->block);
    kept->tables = nullptr;
    kept->scratch = nullptr;
}

// With every table kept, the first two decomposition passes and the last two recombination
// passes can each share one sweep, which FastDCT's table of N / 2 entries does not allow. The
// first sweep reads the caller's array and the last writes it, so no pass is a copy. Up to 32
// the whole transform is straight-line code; at 64 the four quarters left after the first
// sweep are the four lanes of one kernel; from 128 on the quarters go through FastDCT's own
// cache-blocked passes.
void KeptTableDCT(const KeptTable& kept, double* values)
{
    const std::int32_t N = kept.N;
    // Formed before the transform, off its critical path; 1 / N is exact, so the product is
    // the quotient values[0] / N to the bit.
    const double meanScale = 1.0 / N;
    // The length chosen by comparisons, not a switch, which compiles to a jump through a table:
    // the processor predicts an indirect jump that has only ever gone one way more cheaply than
    // one that has gone several, so N = 2 took 3.0 or 3.7 ns by whether a longer length's row
    // had run before it in the same process.
    if (N < 8) {
        if (N < 4)
            StraightLee<2>(values, kept.tables);
        else
            StraightLee<4>(values, kept.tables);
    } else if (N < 32) {
        if (N < 16)
            StraightLee<8>(values, kept.tables);
        else
            StraightLee<16>(values, kept.tables);
    } else if (N < 64) {
        StraightLee<32>(values, kept.tables);
    } else {
        double* src = kept.scratch;
        double* dst = kept.scratch + N;
        DecomposeTwoPass(values, src, kept.tables, kept.tables + N / 2, N, N);
        if (N == 4 * 16)
            FourSixteens(src, kept.tables + N / 2 + N / 4);
        else
            TransformBlocks(src, dst, kept.tables + N / 2 + N / 4, N / 4, N, N / 4);
        RecombineTwoPass(src, values, N, N);
    }
    values[0] = values[0] * meanScale;
}
