// dct_scaling's reporters: counters from each row's own time, the FFTW ratio, plain numbers.
#include "bench/scaling_reporter.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace {

const double kNotThisRow = std::numeric_limits<double>::quiet_NaN();

// An accuracy row carries its error from the run itself; every other row is a timing row.
const char kErrorCounter[] = "rel_l2_error";

// Where a run sits among its length's runs: the repetition, or the aggregate's name, so a
// median is divided by the reference's median and repetition i by its repetition i.
std::pair<std::string, std::string> KeyOf(const benchmark::BenchmarkReporter::Run& run)
{
    const std::string which = run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate
                                  ? run.aggregate_name
                                  : std::to_string(run.repetition_index);
    return {run.run_name.args, which};
}

// Seconds per call of a run, or NaN where its times are not times: a coefficient of
// variation, a failed run. A standard deviation is a time, but no ratio or rate of one is.
double SecondsPerCall(const benchmark::BenchmarkReporter::Run& run)
{
    if (run.error_occurred || run.iterations <= 0 ||
        run.aggregate_unit != benchmark::StatisticUnit::kTime)
        return kNotThisRow;
    return run.real_accumulated_time / static_cast<double>(run.iterations);
}

bool IsSpread(const benchmark::BenchmarkReporter::Run& run)
{
    return run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
           (run.aggregate_name == "stddev" || run.aggregate_name == "cv");
}

bool IsAccuracy(const benchmark::BenchmarkReporter::Run& run)
{
    return run.counters.find(kErrorCounter) != run.counters.end();
}

// Every row carries every counter, NaN where it does not measure one: the CSV has one header.
void FillCounters(benchmark::BenchmarkReporter::Run& run, bool withRatio, double reference)
{
    benchmark::UserCounters& counters = run.counters;
    const bool accuracy = IsAccuracy(run);
    const double seconds = accuracy ? kNotThisRow : SecondsPerCall(run);
    // A row without a length (the empty loop) has no N log N to divide by.
    const double N = std::strtod(run.run_name.args.c_str(), nullptr);
    const double NlogN = N >= 1 ? N * std::log2(N) : kNotThisRow;
    const bool spread = IsSpread(run);
    counters["ns_per_call"] = seconds * 1e9;
    counters["ns_per_NlogN"] = spread ? kNotThisRow : seconds * 1e9 / NlogN;
    counters["speed"] = spread ? kNotThisRow : 2.5 * NlogN / (seconds * 1e6);
    if (withRatio)
        counters["per_fftw"] = spread ? kNotThisRow : seconds / reference;
    if (!accuracy)
        counters[kErrorCounter] = kNotThisRow;
}

}  // namespace

RatioReporter::RatioReporter(benchmark::BenchmarkReporter* inner, std::string referenceName)
    : inner(inner), referenceName(std::move(referenceName))
{
}

bool RatioReporter::ReportContext(const Context& context)
{
    // The library points this reporter at the console or at --benchmark_out's file.
    inner->SetOutputStream(&GetOutputStream());
    inner->SetErrorStream(&GetErrorStream());
    return inner->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    if (runs.empty())
        return;
    if (referenceName.empty()) {
        Forward(runs);
        return;
    }
    if (runs.front().run_name.function_name == referenceName) {
        for (const Run& run : runs)
            referenceTimes[KeyOf(run)] = SecondsPerCall(run);
        Forward(runs);
        // The groups that waited for this length's reference go out in the order they came.
        std::vector<std::vector<Run>> waiting;
        waiting.swap(held);
        for (std::vector<Run>& group : waiting)
            ReportRuns(group);
        return;
    }
    if (!IsAccuracy(runs.front()) &&
        referenceTimes.find(KeyOf(runs.front())) == referenceTimes.end()) {
        held.push_back(runs);
        return;
    }
    Forward(runs);
}

void RatioReporter::Finalize()
{
    for (std::vector<Run>& group : held)
        Forward(group);
    held.clear();
    inner->Finalize();
    writeFailed = !GetOutputStream().flush();
}

void RatioReporter::Forward(std::vector<Run> runs)
{
    const bool withRatio = !referenceName.empty();
    for (Run& run : runs) {
        const auto found = referenceTimes.find(KeyOf(run));
        FillCounters(run, withRatio, found != referenceTimes.end() ? found->second : kNotThisRow);
    }
    inner->ReportRuns(runs);
}

void PlainConsoleReporter::PrintRunData(const Run& run)
{
    std::ostream& out = GetOutputStream();
    const std::string name = run.benchmark_name();
    const std::size_t pad = name.size() < name_field_width_ ? name_field_width_ - name.size() : 0;
    out << name << std::string(pad + 1, ' ');
    char text[96];
    if (run.error_occurred) {
        out << "ERROR OCCURRED: '" << run.error_message << "'\n";
        return;
    }
    const char* unit = benchmark::GetTimeUnitString(run.time_unit);
    if (run.aggregate_unit == benchmark::StatisticUnit::kPercentage) {
        // A coefficient of variation is a fraction, held where a time would be.
        std::snprintf(text, sizeof text, "%10.2f %%  %10.2f %%  ", 100 * run.real_accumulated_time,
                      100 * run.cpu_accumulated_time);
    } else {
        std::snprintf(text, sizeof text, "%10.4g %-2s %10.4g %-2s ", run.GetAdjustedRealTime(),
                      unit, run.GetAdjustedCPUTime(), unit);
    }
    out << text;
    if (run.run_type != Run::RT_Aggregate) {
        std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(run.iterations));
        out << text;
    } else {
        out << "          ";
    }
    for (const auto& counter : run.counters) {
        std::snprintf(text, sizeof text, " %s=%.4g", counter.first.c_str(), counter.second.value);
        out << text;
    }
    if (!run.report_label.empty())
        out << ' ' << run.report_label;
    out << '\n';
}
