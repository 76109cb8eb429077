// dct_scaling: how SlowDCT, FastDCT, a kept-table variant and FFTW scale with N, in time and
// accuracy. Takes Google Benchmark's flags (--benchmark_filter, --benchmark_repetitions,
// --benchmark_format, --benchmark_out, ...).
#include <benchmark/benchmark.h>

#include "bench/scaling_rows.h"

int main(int argc, char** argv)
{
    RegisterTimingRows();
    RegisterAccuracyRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseFftwPlans();
    return 0;
}
