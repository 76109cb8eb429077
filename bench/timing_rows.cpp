// The timing rows: each method at each N, timed as the console times one repetition (the copy
// of the input, then the call), and FastDCT's cost taken apart. Their counters are derived
// from the measured times when the rows are reported.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "bench/dct_inputs.h"
#include "bench/kept_table_dct.h"
#include "bench/placed_arrays.h"
#include "bench/scaling_methods.h"
#include "bench/scaling_rows.h"
#include "dct/fast_dct_internals.h"
#ifdef DCT_HAVE_FFTW
#include "bench/fftw_dct.h"
#endif

namespace {

// FFTW_MEASURE's planning grows to 0.2 s at 2^16 and 25 s at 2^20: the planning rows stop at
// 2^16, so a run with repetitions stays within minutes.
constexpr std::int32_t kLargestPlanning = 1 << 16;

// Where the timed loop's two arrays lie, the same for every row in every run (the figures in
// these comments are from a KVM guest on an AMD EPYC, family 26, model 2). The call loads
// the work array just after the copy stored it, and a load takes its value from a store still
// in flight only when that store does not straddle a 32-byte boundary: with the allocator's
// 16-byte alignment, a short row ran at one of two speeds (the kept table at N = 8, 8.5 or
// 15.5 ns, FFTW 11.2 or 16.8 ns) by where the rows before it had left the free blocks. Both
// arrays start at a page (bench/placed_arrays.h), so no store of the copy crosses a line or a
// page; the work array lies half a page past the input's, so up to N = 256 no load of the
// input has the address bits below 4096 of a store still pending to the work array, which the
// processor compares first.
struct TimedArrays {
    PlacedDoubles placed;
    double* input;
    double* work;
};

bool PlaceTimedArrays(std::int32_t N, TimedArrays* arrays)
{
    const std::size_t n = static_cast<std::size_t>(N);
    const std::size_t pageDoubles = kPageBytes / sizeof(double);
    const std::size_t workOffset =
        (n + pageDoubles - 1) / pageDoubles * pageDoubles + pageDoubles / 2;
    if (!PlaceDoubles(workOffset + n, kPageBytes, &arrays->placed))
        return false;
    arrays->input = arrays->placed.values;
    arrays->work = arrays->placed.values + workOffset;
    const std::vector<double> ramp = Ramp(N);
    std::copy(ramp.begin(), ramp.end(), arrays->input);
    return true;
}

// The copy before each call, element by element as the console copies its ramp: inline code,
// not the C library's memmove, whose branches by length made a row of a few nanoseconds depend
// on the lengths copied before it (the kept table at N = 2, 2.7 to 3.4 ns from run to run,
// against 2.2 to 2.4 with this loop).
inline void CopyInput(const TimedArrays& arrays, std::int32_t N)
{
    for (std::int32_t i = 0; i < N; ++i)
        arrays.work[i] = arrays.input[i];
}

// The timed loop of every row that transforms: the copy of the input, then the call, as the
// console times one repetition.
template <typename Call>
void TimeCalls(benchmark::State& state, std::int32_t N, Call call)
{
    TimedArrays arrays;
    if (!PlaceTimedArrays(N, &arrays)) {
        state.SkipWithError("not enough memory");
        return;
    }
    for (auto _ : state) {
        CopyInput(arrays, N);
        call(arrays.work);
        benchmark::DoNotOptimize(arrays.work);
        benchmark::ClobberMemory();
    }
    ReleasePlacedDoubles(&arrays.placed);
}

// What the processor predicts for a branch or an indirect call depends on where it has gone
// before, over much longer than one row. One function of FFTW's serves every length, calling
// the parts of the plan through pointers: with its plans the same (from wisdom), its row at
// N = 16 read 60 to 85 ns over five runs, by which of its other lengths had run before it and
// how long ago. So each method row starts after the same history: the method run, copy and
// call as in the timed loop, at every length up to kLongestConditioned, for kConditionSeconds
// each, whatever the filter and the order of the rows.
constexpr std::int32_t kLongestConditioned = 64;
constexpr double kConditionSeconds = 1e-3;

void Condition(const ScalingMethod& method)
{
    TimedArrays arrays;
    if (!PlaceTimedArrays(kLongestConditioned, &arrays))
        return;
    for (std::int32_t L = 2; L <= kLongestConditioned && L <= method.largest; L *= 2) {
        const void* kept = method.kept != nullptr ? method.kept->keep(L) : nullptr;
        if (method.kept != nullptr && kept == nullptr)
            continue;
        const auto start = std::chrono::steady_clock::now();
        do {
            CopyInput(arrays, L);
            if (kept != nullptr)
                method.kept->run(kept, arrays.work);
            else
                method.transform(arrays.work, L);
            benchmark::DoNotOptimize(arrays.work);
            benchmark::ClobberMemory();
        } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                 kConditionSeconds);
        if (kept != nullptr && method.kept->release != nullptr)
            method.kept->release(kept);
    }
    ReleasePlacedDoubles(&arrays.placed);
}

// A method's row, after the same history as every other (Condition). What it keeps (FFTW's
// plan, the kept table) is made before the clock starts and held, as its caller holds it.
void TimeMethod(benchmark::State& state, const ScalingMethod* method)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    Condition(*method);
    if (method->kept == nullptr) {
        TimeCalls(state, N, [&](double* values) { method->transform(values, N); });
        return;
    }
    const KeptCalls& calls = *method->kept;
    const void* kept = calls.keep(N);
    if (kept == nullptr) {
        state.SkipWithError(calls.whyNotKept);
        return;
    }
    if (calls.label != nullptr) {
        if (const char* label = calls.label(kept))
            state.SetLabel(label);
    }
    TimeCalls(state, N, [&](double* values) { calls.run(kept, values); });
    if (calls.release != nullptr)
        calls.release(kept);
}

// What FFTW pays once per length before its first call: planning with FFTW_MEASURE, which
// times candidate plans, from no wisdom, as a program's first plan of a length starts. The
// wisdom there was is set aside and put back after, so the plans the other rows make later
// are still the ones it holds.
void TimeFftwPlanning(benchmark::State& state)
{
#ifdef DCT_HAVE_FFTW
    const auto N = static_cast<std::int32_t>(state.range(0));
    state.SetLabel(kPlanningLabel);
    FftwWisdomAside aside;
    SetFftwWisdomAside(&aside);
    for (auto _ : state) {
        ForgetFftwWisdom();
        FftwDCT fftw;
        if (!MeasureFftwDCT(N, &fftw)) {
            state.SkipWithError("FFTW cannot plan this length");
            break;
        }
        ReleaseFftwDCT(&fftw);
    }
    if (!PutFftwWisdomBack(&aside))
        state.SkipWithError("FFTW cannot take its wisdom back");
#else
    state.SkipWithError("FFTW is not built in");
#endif
}

// What the kept-table variant pays once per length: its N - 1 exact table entries (long
// double cosines) and its scratch.
void TimeKeptTableSetup(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        KeptTable kept;
        if (!MakeKeptTable(N, &kept)) {
            state.SkipWithError("not enough memory");
            break;
        }
        benchmark::DoNotOptimize(kept.tables);
        ReleaseKeptTable(&kept);
    }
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
}

// FastDCT's two stages alone, every table ready and the scratch ready: all the butterflies of
// both stages and the division of the mean.
void TimeStagesAlone(benchmark::State& state)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    std::vector<double> tables(static_cast<std::size_t>(N - 1));
    FillLowerTables(tables.data(), N);
    std::vector<double> scratch(2 * static_cast<std::size_t>(N));
    TimeCalls(state, N, [&](double* values) {
        LeeStages(values, scratch.data(), tables.data(), N);
        values[0] = values[0] / static_cast<double>(N);
    });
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
}

// The timing loop alone: an iteration that does nothing but keep its count alive, so the
// compiler cannot drop the loop. It is what the loop itself adds to every row's time per call.
void TimeEmptyLoop(benchmark::State& state)
{
    std::int64_t count = 0;
    for (auto _ : state) {
        ++count;
        benchmark::DoNotOptimize(count);
    }
}

void Sizes(benchmark::internal::Benchmark* row, std::int32_t largest)
{
    row->RangeMultiplier(2)->Range(2, largest)->UseRealTime();
}

}  // namespace

void RegisterTimingRows()
{
    // FFTW first: the other rows' ratios wait for its row at their N, so with the rows in
    // registration order every ratio can be printed as soon as its row has run.
    std::size_t count = 0;
    const ScalingMethod* methods = ScalingMethods(&count);
    const ScalingMethod* reference = ScalingMethodNamed(kFftwRowName);
    if (reference != nullptr)
        Sizes(benchmark::RegisterBenchmark(reference->name, TimeMethod, reference),
              reference->largest);
    for (std::size_t i = 0; i < count; ++i) {
        if (methods[i].timing && &methods[i] != reference)
            Sizes(benchmark::RegisterBenchmark(methods[i].name, TimeMethod, &methods[i]),
                  methods[i].largest);
    }
    if (HaveFftw())
        Sizes(benchmark::RegisterBenchmark("FFTW_Planning", TimeFftwPlanning), kLargestPlanning);
    Sizes(benchmark::RegisterBenchmark("KeptTable_Setup", TimeKeptTableSetup), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("FastDCT_TableAlone", TimeTableAlone), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("FastDCT_StagesAlone", TimeStagesAlone), kLargestFast);
    Sizes(benchmark::RegisterBenchmark("FastDCT_ScratchAlone", TimeScratchAlone), kLargestFast);
    benchmark::RegisterBenchmark("EmptyLoop", TimeEmptyLoop)->UseRealTime();
}
