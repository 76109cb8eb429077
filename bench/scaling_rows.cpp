// The counters on every row, and FFTW's plans and reference times, one per length.
#include "bench/scaling_rows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

#ifdef DCT_HAVE_FFTW
#include "bench/fftw_dct.h"
#endif

namespace {

// A counter a row does not measure: every row carries every counter (the CSV has one header).
const double kNotThisRow = std::numeric_limits<double>::quiet_NaN();

#ifdef DCT_HAVE_FFTW
// Plans live until the last row has run: FFTW_MEASURE is slow, and every row of a length uses
// one.
std::map<std::int32_t, FftwDCT>& Plans()
{
    static std::map<std::int32_t, FftwDCT> plans;
    return plans;
}

const FftwDCT* PlanFor(std::int32_t N)
{
    auto found = Plans().find(N);
    if (found != Plans().end())
        return found->second.plan != nullptr ? &found->second : nullptr;
    FftwDCT fftw;
    MakeFftwDCT(N, &fftw);
    Plans()[N] = fftw;
    return fftw.plan != nullptr ? &Plans()[N] : nullptr;
}
#endif

// FFTW's time for one copy and call at length N: the median of seven batches of at least a
// millisecond each, measured right after the row that asks, so both see the same machine.
double FftwSecondsPerCall(std::int32_t N)
{
    std::vector<double> LinearArray = Ramp(N);
    std::vector<double> work(LinearArray.size());
    double batches[7];
    for (double& batch : batches) {
        std::int64_t calls = 0;
        const auto start = std::chrono::steady_clock::now();
        std::chrono::duration<double> elapsed{};
        do {
            std::copy(LinearArray.begin(), LinearArray.end(), work.begin());
            RunFftwAt(N, work.data());
            benchmark::DoNotOptimize(work.data());
            ++calls;
            elapsed = std::chrono::steady_clock::now() - start;
        } while (elapsed.count() < 1e-3);
        batch = elapsed.count() / static_cast<double>(calls);
    }
    std::sort(batches, batches + 7);
    return batches[3];
}

}  // namespace

std::vector<double> Ramp(std::int32_t N)
{
    std::vector<double> x(static_cast<std::size_t>(N));
    for (std::int32_t i = 0; i < N; ++i)
        x[i] = i;
    return x;
}

bool HaveFftw()
{
#ifdef DCT_HAVE_FFTW
    return true;
#else
    return false;
#endif
}

bool RunFftwAt(std::int32_t N, double* values)
{
#ifdef DCT_HAVE_FFTW
    const FftwDCT* fftw = PlanFor(N);
    if (fftw == nullptr)
        return false;
    RunFftwDCT(*fftw, values);
    return true;
#else
    (void)N;
    (void)values;
    return false;
#endif
}

void ReleaseFftwPlans()
{
#ifdef DCT_HAVE_FFTW
    for (auto& entry : Plans())
        ReleaseFftwDCT(&entry.second);
    Plans().clear();
#endif
}

void SetCounters(benchmark::State& state, std::int32_t N)
{
    using benchmark::Counter;
    const double NlogN = N * std::log2(static_cast<double>(N));
    // A rate counter is value * iterations / seconds; inverted, seconds per (value * call).
    const auto per = Counter::Flags(Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["ns_per_call"] = Counter(1e-9, per);
    state.counters["ns_per_NlogN"] = Counter(NlogN * 1e-9, per);
    state.counters["speed"] = Counter(2.5 * NlogN * 1e-6, Counter::kIsIterationInvariantRate);
    if (HaveFftw())
        state.counters["per_fftw"] = Counter(FftwSecondsPerCall(N), per);
    state.counters["rel_l2_error"] = kNotThisRow;
}

void SetErrorCounters(benchmark::State& state, double error)
{
    state.counters["ns_per_call"] = kNotThisRow;
    state.counters["ns_per_NlogN"] = kNotThisRow;
    state.counters["speed"] = kNotThisRow;
    if (HaveFftw())
        state.counters["per_fftw"] = kNotThisRow;
    state.counters["rel_l2_error"] = error;
}
