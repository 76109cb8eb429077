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

void KeptTableDCT(const KeptTable& kept, double* values)
{
    const std::int32_t N = kept.N;
    double* src = kept.scratch;
    double* dst = kept.scratch + N;
    for (std::int32_t k = 0; k < N; ++k)
        src[k] = values[k];
    LeeStages(src, dst, kept.tables, N);
    for (std::int32_t k = 0; k < N; ++k)
        values[k] = src[k];
    values[0] = values[0] / static_cast<double>(N);
}
