// dct_scaling: how SlowDCT, FastDCT, a kept-table variant, FFTW, OpenCV and pocketfft scale
// with N, in time and accuracy. Takes Google Benchmark's flags (--benchmark_filter,
// --benchmark_repetitions, --benchmark_format, --benchmark_out, ...) and its own
// --fftw_wisdom=FILE: FFTW's plans from the wisdom in FILE, where it is there, and the
// wisdom of every plan written to it at the end, so a run that finds none records its plans
// for the runs after it.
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

// The value of --name=value, removed from argv, for a flag the library does not know; empty
// when it is not given.
std::string TakeFlag(int* argc, char** argv, const char* name)
{
    const std::string prefix = std::string("--") + name + "=";
    std::string value;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
    return value;
}

// Where the rows' FFTW plans come from, for the context: read before the first plan is made.
// False, with a line on standard error, when the wisdom file holds none FFTW can read.
bool ReadWisdom(const std::string& path, std::string* plans)
{
    bool found = false;
    if (!HaveFftw()) {
        *plans = "not built in";
    } else if (path.empty()) {
        *plans = "measured in this run";
    } else if (!ReadFftwWisdom(path.c_str(), &found)) {
        std::fprintf(stderr, "dct_scaling: %s holds no wisdom FFTW can read\n", path.c_str());
        return false;
    } else {
        *plans = found ? "from the wisdom in " + path
                       : "measured in this run, their wisdom written to " + path;
    }
    return true;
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
    const std::string outFormat =
        FlagValue(argc, argv, "benchmark_out_format", "BENCHMARK_OUT_FORMAT", "json");
    const std::string out = FlagValue(argc, argv, "benchmark_out", "BENCHMARK_OUT", "");
    const std::string wisdom = TakeFlag(&argc, argv, "fftw_wisdom");
    RegisterTimingRows();
    RegisterAccuracyRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string plans;
    if (!ReadWisdom(wisdom, &plans))
        return 1;
    AddRunContext();
    benchmark::AddCustomContext("fftw_plans", plans);
    // Both outputs get every counter from the rows' own times, the ratio to FFTW's row included.
    const std::string reference = HaveFftw() ? kFftwRowName : "";
    std::unique_ptr<benchmark::BenchmarkReporter> display = ReporterFor(format);
    RatioReporter displayRatios(display.get(), reference);
    std::unique_ptr<benchmark::BenchmarkReporter> file = ReporterFor(outFormat);
    RatioReporter fileRatios(file.get(), reference);
    benchmark::RunSpecifiedBenchmarks(&displayRatios, out.empty() ? nullptr : &fileRatios);
    benchmark::Shutdown();
    ReleaseFftwPlans();
    if (displayRatios.WriteFailed() || fileRatios.WriteFailed()) {
        std::fprintf(stderr, "dct_scaling: cannot write the report to %s\n",
                     fileRatios.WriteFailed() ? out.c_str() : "standard output");
        return 1;
    }
    if (!wisdom.empty() && !WriteFftwWisdom(wisdom.c_str())) {
        std::fprintf(stderr, "dct_scaling: cannot write FFTW's wisdom to %s\n", wisdom.c_str());
        return 1;
    }
    return 0;
}
