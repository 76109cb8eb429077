// The kept-table variant of Lee's algorithm: its tables are made once, its scratch kept.
#include "bench/kept_table_dct.h"

#include <cmath>
#include <new>

#include "dct/fast_dct_parts.h"

bool MakeKeptTable(std::int32_t N, KeptTable* kept)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    kept->N = N;
    kept->tables = new (std::nothrow) double[N - 1];
    kept->scratch = new (std::nothrow) double[2 * static_cast<std::size_t>(N)];
    if (kept->tables == nullptr || kept->scratch == nullptr) {
        ReleaseKeptTable(kept);
        return false;
    }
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
    delete[] kept->tables;
    delete[] kept->scratch;
    kept->tables = nullptr;
    kept->scratch = nullptr;
}

// With every table kept, the first two decomposition passes and the last two recombination
// passes can each share one sweep, which FastDCT's table of N / 2 entries does not allow.
void KeptTableDCT(const KeptTable& kept, double* values)
{
    const std::int32_t N = kept.N;
    if (N < 8) {
        LeeStages(values, kept.scratch, kept.tables, N);
    } else {
        double* src = kept.scratch;
        double* dst = kept.scratch + N;
        DecomposeTwoPass(values, src, kept.tables, kept.tables + N / 2, N, N);
        TransformBlocks(src, dst, kept.tables + N / 2 + N / 4, N / 4, N, N / 4);
        RecombineTwoPass(src, values, N, N);
    }
    values[0] = values[0] / static_cast<double>(N);
}
