// dct_scaling: how SlowDCT, FastDCT, a kept-table variant, FFTW, OpenCV and pocketfft scale
// with N, in time and accuracy. Takes Google Benchmark's flags (--benchmark_filter,
// --benchmark_repetitions, --benchmark_format, --benchmark_out, ...).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/run_context.h"
#include "bench/scaling_reporter.h"
#include "bench/scaling_rows.h"

namespace {

// The value of --name=value, else of the environment variable the library also reads, else
// fallback. Read before Initialize, which removes the flags it knows from argv.
std::string FlagValue(int argc, char** argv, const char* name, const char* variable,
                      const char* fallback)
{
    const std::string prefix = std::string("--") + name + "=";
    std::string value = fallback;
    if (const char* set = std::getenv(variable))
        value = set;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
    }
    return value;
}

// The library's reporter for a format; the console's with plain numbers.
std::unique_ptr<benchmark::BenchmarkReporter> ReporterFor(const std::string& format)
{
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    if (format == "csv") {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
        return std::make_unique<benchmark::CSVReporter>();
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    }
    return std::make_unique<PlainConsoleReporter>();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string format =
        FlagValue(argc, argv, "benchmark_format", "BENCHMARK_FORMAT", "console");
    const std::string out_format =
        FlagValue(argc, argv, "benchmark_out_format", "BENCHMARK_OUT_FORMAT", "json");
    const std::string out = FlagValue(argc, argv, "benchmark_out", "BENCHMARK_OUT", "");
    RegisterTimingRows();
    RegisterAccuracyRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    AddRunContext();
    // Both outputs get every counter from the rows' own times, the ratio to FFTW's row included.
    const std::string reference = HaveFftw() ? kFftwRowName : "";
    std::unique_ptr<benchmark::BenchmarkReporter> display = ReporterFor(format);
    RatioReporter display_ratios(display.get(), reference);
    std::unique_ptr<benchmark::BenchmarkReporter> file = ReporterFor(out_format);
    RatioReporter file_ratios(file.get(), reference);
    benchmark::RunSpecifiedBenchmarks(&display_ratios, out.empty() ? nullptr : &file_ratios);
    benchmark::Shutdown();
    ReleaseFftwPlans();
    if (display_ratios.WriteFailed() || file_ratios.WriteFailed()) {
        std::fprintf(stderr, "dct_scaling: cannot write the report to %s\n",
                     file_ratios.WriteFailed() ? out.c_str() : "standard output");
        return 1;
    }
    return 0;
}
