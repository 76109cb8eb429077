// The accuracy rows: each method's relative L2 forward error against the long double
// reference, on uniform random input in [-0.5, 0.5) with a fixed seed (benchFFT's measure).
#include <cstdint>
#include <map>
#include <vector>

#include "bench/accuracy_reference.h"
#include "bench/dct_inputs.h"
#include "bench/kept_table_dct.h"
#include "bench/scaling_rows.h"
#include "dct/dct.h"
#ifdef DCT_HAVE_OPENCV
#include "bench/opencv_dct.h"
#endif
#ifdef DCT_HAVE_POCKETFFT
#include "bench/pocketfft_dct.h"
#endif

namespace {

// Registers one row per method and power-of-two length, each reporting an error instead of a
// speed. A row takes its length's input and reference from CaseFor, runs a copy of the input
// through Transform, and compares the result with the reference. The cases are shared, so at a
// given length the methods are judged on identical numbers.
enum class Method { Slow, Fast, KeptTable, Fftw, Opencv, Pocketfft };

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

// Works in place; false means no result to judge, because the method is not built in or could not
// be set up.
bool Transform(Method method, double* values, std::int32_t N)
{
    switch (method) {
    case Method::Slow: SlowDCT(values, N); return true;
    case Method::Fast: FastDCT(values, N); return true;
    case Method::KeptTable: {
        KeptTable kept;
        if (!MakeKeptTable(N, &kept))
            return false;
        KeptTableDCT(kept, values);
        ReleaseKeptTable(&kept);
        return true;
    }
    case Method::Fftw: return RunFftwAt(N, values);
    case Method::Opencv:
#ifdef DCT_HAVE_OPENCV
        OpencvDCT(values, N);
        return true;
#else
        return false;
#endif
    case Method::Pocketfft:
#ifdef DCT_HAVE_POCKETFFT
        PocketfftDCT(values, N);
        return true;
#else
        return false;
#endif
    }
    return false;
}

// One transform per row; the time shown is not a measurement, the error counter is the row.
void MeasureError(benchmark::State& state, Method method)
{
    const auto N = static_cast<std::int32_t>(state.range(0));
    const Case& c = CaseFor(N);
    // A copy, because the transform overwrites its array and later methods need the cached input
    // intact.
    std::vector<double> X = c.input;
    bool done = false;
    // Relies on the single iteration set in Sizes: a second pass would transform the first one's
    // output.
    for (auto _ : state)
        done = Transform(method, X.data(), N);
    if (!done) {
        state.SkipWithError("method unavailable at this length");
        return;
    }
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
    using benchmark::RegisterBenchmark;
    Sizes(RegisterBenchmark("Accuracy/SlowDCT", MeasureError, Method::Slow), kLargestDirect);
    Sizes(RegisterBenchmark("Accuracy/FastDCT", MeasureError, Method::Fast), kLargestFast);
    Sizes(RegisterBenchmark("Accuracy/KeptTable", MeasureError, Method::KeptTable), kLargestFast);
    // FFTW's presence is asked at run time; the two libraries below are settled by the
    // preprocessor.
    if (HaveFftw())
        Sizes(RegisterBenchmark("Accuracy/FFTW_REDFT10", MeasureError, Method::Fftw), kLargestFast);
#ifdef DCT_HAVE_OPENCV
    Sizes(RegisterBenchmark("Accuracy/OpenCV_dct", MeasureError, Method::Opencv), kLargestFast);
#endif
#ifdef DCT_HAVE_POCKETFFT
    Sizes(RegisterBenchmark("Accuracy/pocketfft_dct", MeasureError, Method::Pocketfft),
          kLargestFast);
#endif
}
