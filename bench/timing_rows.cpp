// The timing rows: each method at each N, timed as the console times one repetition (the copy
// of the input, then the call), and FastDCT's cost taken apart.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "bench/kept_table_dct.h"
#include "bench/plain_fast_dct.h"
#include "bench/scaling_rows.h"
#include "dct/dct.h"
#include "dct/fast_dct_parts.h"

namespace {

using Transform = void (*)(double*, std::int32_t);

constexpr std::int32_t kLargestDirect = 1 << 12;
constexpr std::int32_t kLargestFast = 1 << 20;

void TimeTransform(benchmark::State& state, Transform transform)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    std::vector<double> LinearArray = Ramp(N);
    std::vector<double> work(LinearArray.size());
    for (auto _ : state) {
        std::copy(LinearArray.begin(), LinearArray.end(), work.begin());
        transform(work.data(), N);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, N);
}

void TimeKeptTable(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    KeptTable kept;
    if (!MakeKeptTable(N, &kept)) {
        state.SkipWithError("not enough memory");
        return;
    }
    std::vector<double> LinearArray = Ramp(N);
    std::vector<double> work(LinearArray.size());
    for (auto _ : state) {
        std::copy(LinearArray.begin(), LinearArray.end(), work.begin());
        KeptTableDCT(kept, work.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    ReleaseKeptTable(&kept);
    SetCounters(state, N);
}

void TimeFftw(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    std::vector<double> LinearArray = Ramp(N);
    std::vector<double> work(LinearArray.size());
    if (!RunFftwAt(N, work.data())) {  // makes the plan before the clock starts
        state.SkipWithError("FFTW cannot plan this length");
        return;
    }
    for (auto _ : state) {
        std::copy(LinearArray.begin(), LinearArray.end(), work.begin());
        RunFftwAt(N, work.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, N);
}

// FastDCT's table work alone: the N - 1 cosines and divisions, level by level as it does them.
void TimeTableAlone(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    std::vector<double> table(static_cast<std::size_t>(N / 2));
    for (auto _ : state) {
        FillTable(table.data(), N);
        FillLowerTables(table.data(), N / 2);
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, N);
}

// FastDCT's two stages alone, every table ready and the scratch ready: all the butterflies of
// both stages and the division of the mean.
void TimeStagesAlone(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    std::vector<double> tables(static_cast<std::size_t>(N - 1));
    for (std::int32_t L = N; L > 1; L /= 2)
        FillTable(tables.data() + (N - L), L);
    std::vector<double> scratch(2 * static_cast<std::size_t>(N));
    std::vector<double> LinearArray = Ramp(N);
    std::vector<double> work(LinearArray.size());
    for (auto _ : state) {
        std::copy(LinearArray.begin(), LinearArray.end(), work.begin());
        LeeStages(work.data(), scratch.data(), tables.data(), N);
        work[0] = work[0] / static_cast<double>(N);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, N);
}

// FastDCT's memory alone: the scratch and the table acquired and released, nothing touched.
void TimeScratchAlone(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        double* scratch = new (std::nothrow) double[2 * static_cast<std::size_t>(N)];
        double* table = new (std::nothrow) double[N / 2];
        benchmark::DoNotOptimize(scratch);
        benchmark::DoNotOptimize(table);
        delete[] table;
        delete[] scratch;
    }
    SetCounters(state, N);
}

void Sizes(benchmark::internal::Benchmark* row, std::int32_t largest)
{
    row->RangeMultiplier(2)->Range(2, largest)->UseRealTime();
}

}  // namespace

void RegisterTimingRows()
{
    Sizes(benchmark::RegisterBenchmark("SlowDCT", TimeTransform, SlowDCT), kLargestDirect);
    Sizes(benchmark::RegisterBenchmark("FastDCT", TimeTransform, FastDCT), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("PlainFastDCT", TimeTransform, PlainFastDCT),
          kLargestFast);
    Sizes(benchmark::RegisterBenchmark("KeptTable", TimeKeptTable), kLargestFast);
    if (HaveFftw())
        Sizes(benchmark::RegisterBenchmark("FFTW_REDFT10", TimeFftw), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("FastDCT_TableAlone", TimeTableAlone), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("FastDCT_StagesAlone", TimeStagesAlone), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("FastDCT_ScratchAlone", TimeScratchAlone), kLargestFast);
}
