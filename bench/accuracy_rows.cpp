// The accuracy rows: each method's relative L2 forward error against the long double
// reference, on uniform random input in [-0.5, 0.5) with a fixed seed (benchFFT's measure).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/accuracy_reference.h"
#include "bench/dct_inputs.h"
#include "bench/scaling_methods.h"
#include "bench/scaling_rows.h"

namespace {

// The input and its reference, made once per length.
struct Case {
    std::vector<double> input;
    std::vector<long double> reference;
};

// The reference stays valid while other lengths are added, since std::map does not move its
// elements.
const Case& CaseFor(std::int32_t N)
{
    static std::map<std::int32_t, Case> cases;
    Case& c = cases[N];
    // A new length starts as an empty Case, so emptiness means not yet filled; rows begin at N =
    // 2, so a filled one is never empty.
    if (c.input.empty()) {
        c.input.resize(static_cast<std::size_t>(N));
        c.reference.resize(c.input.size());
        UniformInput(c.input.data(), N, kAccuracySeed);
        LongDoubleLeeDCT(c.input.data(), N, c.reference.data());
    }
    return c;
}

// One transform per row; the time shown is not a measurement, the error counter is the row.
void MeasureError(benchmark::State& state, const ScalingMethod* method)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    const Case& c = CaseFor(N);
    std::vector<double> X = c.input;
    bool done = false;
    const char* label = nullptr;
    for (auto _ : state)
        done = RunScalingMethod(*method, X.data(), N, &label);
    if (!done) {
        state.SkipWithError("method unavailable at this length");
        return;
    }
    // FFTW's error is its plan's: a plan measured in this run may be another in the next.
    if (label != nullptr)
        state.SetLabel(label);
    SetErrorCounter(state, RelativeL2Error(X.data(), c.reference.data(), N));
}

void Sizes(benchmark::internal::Benchmark* row, std::int32_t largest)
{
    // Doubles from 2 up to largest: 16 gives rows 2, 4, 8 and 16.
    row->RangeMultiplier(2)->Range(2, largest)->Iterations(1);
}

}  // namespace

void RegisterAccuracyRows()
{
    std::size_t count = 0;
    const ScalingMethod* methods = ScalingMethods(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (methods[i].accuracy) {
            const std::string name = std::string("Accuracy/") + methods[i].name;
            Sizes(benchmark::RegisterBenchmark(name.c_str(), MeasureError, &methods[i]),
                  methods[i].largest);
        }
    }
}
