// The scaling report: the counters its reporter gives each row, from the rows' own times and
// the FFTW row of their length, as the console prints them; and each accuracy row measuring
// the method it names.
#include "bench/scaling_reporter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/accuracy_reference.h"
#include "bench/dct_inputs.h"
#include "bench/scaling_methods.h"
#include "bench/scaling_rows.h"

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

// What the reporter under test passes on, group by group.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<BenchRun>& runs) override { groups.push_back(runs); }
    std::vector<std::vector<BenchRun>> groups;
};

// One repetition of a timing row: name/N, so many calls in so many seconds.
BenchRun TimingRun(const std::string& name, const std::string& N, double nsPerCall)
{
    BenchRun run;
    run.run_name.function_name = name;
    run.run_name.args = N;
    run.iterations = 1000;
    run.real_accumulated_time = nsPerCall * 1e-9 * 1000;
    run.repetition_index = 0;
    return run;
}

BenchRun Aggregate(BenchRun run, const std::string& which)
{
    run.run_type = BenchRun::RT_Aggregate;
    run.aggregate_name = which;
    run.repetition_index = BenchRun::no_repetition_index;
    return run;
}

double Counter(const BenchRun& run, const char* name)
{
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? -1 : found->second.value;
}

class RatioReporterTest : public testing::Test {
protected:
    Collector collected;
    RatioReporter reporter{&collected, "FFTW_REDFT10"};
};

}  // namespace

// The fault this guards against: a ratio divided by an FFTW time measured apart from the
// FFTW row, so that the FFTW row read 0.38 against itself.
TEST_F(RatioReporterTest, DividesEachRowsOwnTimeByTheFftwRowsTime)
{
    reporter.ReportRuns({TimingRun("FFTW_REDFT10", "8", 18.0)});
    reporter.ReportRuns({TimingRun("KeptTable", "8", 31.4)});
    ASSERT_EQ(collected.groups.size(), 2u);
    const BenchRun& fftw = collected.groups[0][0];
    const BenchRun& kept = collected.groups[1][0];
    EXPECT_EQ(Counter(fftw, "per_fftw"), 1.0);
    EXPECT_NEAR(Counter(kept, "per_fftw"), 31.4 / 18.0, 1e-12);
    EXPECT_NEAR(Counter(kept, "ns_per_call"), 31.4, 1e-9);
    EXPECT_NEAR(Counter(kept, "ns_per_NlogN"), 31.4 / 24, 1e-9);
    EXPECT_NEAR(Counter(kept, "speed"), 2.5 * 24 / 31.4e-3, 1e-6);
    EXPECT_TRUE(std::isnan(Counter(kept, "rel_l2_error")));
}

TEST_F(RatioReporterTest, HoldsARowUntilTheFftwRowOfItsLengthArrives)
{
    reporter.ReportRuns({TimingRun("FastDCT", "64", 600)});
    reporter.ReportRuns({TimingRun("KeptTable", "1024", 2000)});
    EXPECT_TRUE(collected.groups.empty());
    reporter.ReportRuns({TimingRun("FFTW_REDFT10", "64", 240)});
    // The 64 row follows its reference; the 1024 row still waits for its own.
    ASSERT_EQ(collected.groups.size(), 2u);
    EXPECT_EQ(collected.groups[1][0].run_name.function_name, "FastDCT");
    EXPECT_NEAR(Counter(collected.groups[1][0], "per_fftw"), 2.5, 1e-12);
    reporter.ReportRuns({TimingRun("FFTW_REDFT10", "1024", 4000)});
    ASSERT_EQ(collected.groups.size(), 4u);
    EXPECT_NEAR(Counter(collected.groups[3][0], "per_fftw"), 0.5, 1e-12);
}

TEST_F(RatioReporterTest, DividesAMedianByTheFftwMedian)
{
    // Divided by FFTW's repetition 0 (50 ns), the median would read 4.
    const BenchRun fftw = TimingRun("FFTW_REDFT10", "16", 50);
    reporter.ReportRuns({fftw, Aggregate(TimingRun("FFTW_REDFT10", "16", 100), "median")});
    reporter.ReportRuns({TimingRun("FastDCT", "16", 100),
                         Aggregate(TimingRun("FastDCT", "16", 200), "median"),
                         Aggregate(TimingRun("FastDCT", "16", 20), "stddev")});
    ASSERT_EQ(collected.groups.size(), 2u);
    const std::vector<BenchRun>& fast = collected.groups[1];
    EXPECT_NEAR(Counter(fast[0], "per_fftw"), 2.0, 1e-12);
    EXPECT_NEAR(Counter(fast[1], "per_fftw"), 2.0, 1e-12);
    EXPECT_NEAR(Counter(fast[1], "ns_per_call"), 200, 1e-9);
    // A spread is a time, but its ratio or rate is no measure of anything.
    EXPECT_NEAR(Counter(fast[2], "ns_per_call"), 20, 1e-9);
    EXPECT_TRUE(std::isnan(Counter(fast[2], "per_fftw")));
    EXPECT_TRUE(std::isnan(Counter(fast[2], "speed")));
}

// The fault this guards against: every repetition divided by one FFTW repetition (the first
// or the last), so that FFTW's other repetitions read other than 1 against themselves.
TEST_F(RatioReporterTest, DividesEachRepetitionByTheFftwRowsSameRepetition)
{
    const double fftwTimes[] = {40, 50, 80};
    const double fastTimes[] = {100, 150, 120};
    std::vector<BenchRun> fftw;
    std::vector<BenchRun> fast;
    for (int i = 0; i < 3; ++i) {
        fftw.push_back(TimingRun("FFTW_REDFT10", "32", fftwTimes[i]));
        fftw.back().repetition_index = i;
        fast.push_back(TimingRun("FastDCT", "32", fastTimes[i]));
        fast.back().repetition_index = i;
    }
    fftw.push_back(Aggregate(TimingRun("FFTW_REDFT10", "32", 50), "median"));
    fast.push_back(Aggregate(TimingRun("FastDCT", "32", 120), "median"));
    fftw.push_back(Aggregate(TimingRun("FFTW_REDFT10", "32", 170.0 / 3), "mean"));
    fast.push_back(Aggregate(TimingRun("FastDCT", "32", 370.0 / 3), "mean"));
    // Each order the rows can come in: FastDCT's held until FFTW's arrive, or after them.
    const bool fastFirstCases[] = {false, true};
    for (const bool fastFirst : fastFirstCases) {
        SCOPED_TRACE(fastFirst ? "FastDCT's rows first" : "FFTW's rows first");
        Collector collected;
        RatioReporter reporter(&collected, "FFTW_REDFT10");
        if (fastFirst)
            reporter.ReportRuns(fast);
        reporter.ReportRuns(fftw);
        if (!fastFirst)
            reporter.ReportRuns(fast);
        ASSERT_EQ(collected.groups.size(), 2u);
        const std::vector<BenchRun>& fftwOut = collected.groups[0];
        const std::vector<BenchRun>& fastOut = collected.groups[1];
        ASSERT_EQ(fftwOut.size(), 5u);
        ASSERT_EQ(fastOut.size(), 5u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("repetition " + std::to_string(i));
            EXPECT_EQ(Counter(fftwOut[i], "per_fftw"), 1.0);
            EXPECT_NEAR(Counter(fastOut[i], "per_fftw"), fastTimes[i] / fftwTimes[i], 1e-12);
        }
        EXPECT_EQ(Counter(fftwOut[3], "per_fftw"), 1.0);
        EXPECT_NEAR(Counter(fastOut[3], "per_fftw"), 120.0 / 50, 1e-12);
        EXPECT_EQ(Counter(fftwOut[4], "per_fftw"), 1.0);
        EXPECT_NEAR(Counter(fastOut[4], "per_fftw"), 370.0 / 170, 1e-12);
    }
}

// With the repetitions interleaved (--benchmark_enable_random_interleaving), each comes as a
// group of its own, in any order: each still waits for FFTW's same repetition.
TEST_F(RatioReporterTest, DividesInterleavedRepetitionsByTheFftwRowsSameRepetition)
{
    const auto Repetition = [](const char* name, double nsPerCall, int index) {
        BenchRun run = TimingRun(name, "32", nsPerCall);
        run.repetition_index = index;
        return std::vector<BenchRun>{run};
    };
    reporter.ReportRuns(Repetition("FastDCT", 300, 1));
    reporter.ReportRuns(Repetition("FFTW_REDFT10", 40, 0));
    reporter.ReportRuns(Repetition("FastDCT", 100, 0));
    reporter.ReportRuns(Repetition("FFTW_REDFT10", 60, 1));
    ASSERT_EQ(collected.groups.size(), 4u);
    std::map<std::string, double> ratios;
    for (const std::vector<BenchRun>& group : collected.groups) {
        ratios[group[0].run_name.function_name + "#" + std::to_string(group[0].repetition_index)] =
            Counter(group[0], "per_fftw");
    }
    EXPECT_EQ(ratios["FFTW_REDFT10#0"], 1.0);
    EXPECT_EQ(ratios["FFTW_REDFT10#1"], 1.0);
    EXPECT_NEAR(ratios["FastDCT#0"], 2.5, 1e-12);
    EXPECT_NEAR(ratios["FastDCT#1"], 5.0, 1e-12);
}

TEST_F(RatioReporterTest, PassesAccuracyRowsOnAtOnceWithTheirErrorAlone)
{
    BenchRun accuracy = TimingRun("Accuracy/FastDCT", "64", 3000);
    accuracy.counters["rel_l2_error"] = 5e-15;
    reporter.ReportRuns({accuracy});
    ASSERT_EQ(collected.groups.size(), 1u);
    const BenchRun& row = collected.groups[0][0];
    EXPECT_EQ(Counter(row, "rel_l2_error"), 5e-15);
    EXPECT_TRUE(std::isnan(Counter(row, "ns_per_call")));
    EXPECT_TRUE(std::isnan(Counter(row, "per_fftw")));
}

TEST_F(RatioReporterTest, ReleasesRowsWhoseFftwRowNeverCameWithoutARatio)
{
    reporter.ReportRuns({TimingRun("FastDCT", "64", 600)});
    reporter.Finalize();
    ASSERT_EQ(collected.groups.size(), 1u);
    EXPECT_TRUE(std::isnan(Counter(collected.groups[0][0], "per_fftw")));
    EXPECT_NEAR(Counter(collected.groups[0][0], "ns_per_call"), 600, 1e-9);
}

// The empty loop has no length: its time per call is reported, and its per-length counters
// are the same NaN as any other row's counter it does not measure, never a "-nan" that the
// table scripts would not know.
TEST_F(RatioReporterTest, GivesARowWithoutALengthItsTimeAndNoRate)
{
    reporter.ReportRuns({TimingRun("EmptyLoop", "", 0.42)});
    reporter.Finalize();
    ASSERT_EQ(collected.groups.size(), 1u);
    const BenchRun& row = collected.groups[0][0];
    EXPECT_NEAR(Counter(row, "ns_per_call"), 0.42, 1e-12);
    for (const char* name : {"ns_per_NlogN", "speed", "per_fftw"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::isnan(Counter(row, name)));
        EXPECT_FALSE(std::signbit(Counter(row, name)));
    }
}

TEST(RatioReporter, HasNoRatioWithoutAReference)
{
    Collector collected;
    RatioReporter reporter(&collected, "");
    reporter.ReportRuns({TimingRun("FastDCT", "64", 600)});
    ASSERT_EQ(collected.groups.size(), 1u);
    EXPECT_EQ(collected.groups[0][0].counters.count("per_fftw"), 0u);
}

// The console shows each counter as the plain number it is, not as an SI-suffixed rate.
TEST(PlainConsoleReporter, PrintsCountersAsPlainNumbers)
{
    BenchRun run = TimingRun("FastDCT", "1024", 8232.35);
    run.counters["ns_per_call"] = 8232.35;
    run.counters["per_fftw"] = 2.27184;
    run.counters["rel_l2_error"] = 2.4e-13;
    std::ostringstream out;
    PlainConsoleReporter console;
    console.SetOutputStream(&out);
    console.SetErrorStream(&out);
    console.ReportRuns({run});
    const std::string text = out.str();
    for (const char* expected : {"ns_per_call=8232 ", "per_fftw=2.272 ", "rel_l2_error=2.4e-13"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
}

// A coefficient of variation is held where a time would be, as a fraction of one.
TEST(PlainConsoleReporter, PrintsACoefficientOfVariationAsAPercentage)
{
    BenchRun run = Aggregate(TimingRun("FastDCT", "1024", 0), "cv");
    run.aggregate_unit = benchmark::StatisticUnit::kPercentage;
    run.iterations = 5;
    run.real_accumulated_time = 0.0425;
    run.cpu_accumulated_time = 0.0425;
    std::ostringstream out;
    PlainConsoleReporter console;
    console.SetOutputStream(&out);
    console.SetErrorStream(&out);
    console.ReportRuns({run});
    EXPECT_NE(out.str().find(" 4.25 %"), std::string::npos) << out.str();
}
// The fault this guards against: an error squared, not square-rooted, or divided by another
// norm than the reference's, each of which still reads below any bound a transform meets.
// Here the error is known exactly: X is the reference but for a planted difference of known
// size, in values exact in binary, so the measure's result is exact too.
TEST(RelativeL2Error, IsTheDifferencesNormOverTheReferencesNorm)
{
    const double kOff = std::ldexp(1.0, -20);
    const struct {
        const char* name;
        std::vector<long double> reference;
        std::vector<double> X;
        double expected;
    } cases[] = {
        {"one coefficient off by 2^-20 of the norm 8", {4, 4, 4, 4}, {4, 4, 4 + 8 * kOff, 4}, kOff},
        {"one coefficient off by 2^-20 of the norm 13, below it",
         {3, -4, 12, 0},
         {3, -4, 12, -13 * kOff},
         kOff},
        {"a scaled copy (1 + 2^-8) of the reference",
         {3, -4, 12, 0},
         {3 * (1 + 1 / 256.0), -4 * (1 + 1 / 256.0), 12 * (1 + 1 / 256.0), 0},
         1 / 256.0},
        {"a scaled copy (1 - 2^-30) of a longer reference",
         {1, -2, 2, 0, 4, 0, 0, 2},
         {1 - std::ldexp(1.0, -30), -2 + std::ldexp(2.0, -30), 2 - std::ldexp(2.0, -30), 0,
          4 - std::ldexp(4.0, -30), 0, 0, 2 - std::ldexp(2.0, -30)},
         std::ldexp(1.0, -30)},
        {"every coefficient off by a quarter of the norm 2",
         {1, 1, 1, 1},
         {1.5, 0.5, 1.5, 0.5},
         0.5},
        {"the reference itself", {0.25, -0.5, 0.75, 1}, {0.25, -0.5, 0.75, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto N = static_cast<std::int32_t>(c.X.size());
        const double error = RelativeL2Error(c.X.data(), c.reference.data(), N);
        EXPECT_NEAR(error, c.expected, 1e-14 * c.expected) << error;
    }
}

namespace {

// Every row registered, once in this process, as dct_scaling registers them.
void RegisterRowsOnce()
{
    static const bool registered = [] {
        RegisterTimingRows();
        RegisterAccuracyRows();
        return true;
    }();
    (void)registered;
}

// The rows' names as --benchmark_list_tests lists them, for the filter.
std::vector<std::string> ListedRows(const char* filter)
{
    RegisterRowsOnce();
    char program[] = "scaling_report_test";
    char list[] = "--benchmark_list_tests=true";
    char run[] = "--benchmark_list_tests=false";
    char* listing[] = {program, list, nullptr};
    char* running[] = {program, run, nullptr};
    int count = 2;
    benchmark::Initialize(&count, listing);
    Collector collected;
    std::ostringstream names;
    collected.SetOutputStream(&names);
    collected.SetErrorStream(&names);
    benchmark::RunSpecifiedBenchmarks(&collected, filter);
    count = 2;
    benchmark::Initialize(&count, running);
    std::vector<std::string> rows;
    std::istringstream lines(names.str());
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

// The lengths of a method's rows: 2, 4, ... up to largest.
std::vector<std::int32_t> PowersOfTwoTo(std::int32_t largest)
{
    std::vector<std::int32_t> lengths;
    for (std::int32_t N = 2; N <= largest; N *= 2)
        lengths.push_back(N);
    return lengths;
}

}  // namespace

// The fault this guards against: a method whose answer is wrong (its X[1] half as large
// again as the true one, say) in a table no other test reads whole, since the variants' own
// tests call each transform by name. Every entry of the table, through the call the rows
// make, against the long double reference at each length to 4096, the direct sum's last:
// its own error and FastDCT's stay below 2e-12 there, a wrong coefficient gives 1e-2 or more.
// Under the sanitizers' leak check the same calls also release what each method kept.
TEST(ScalingMethods, EachAgreesWithTheReference)
{
    std::size_t count = 0;
    const ScalingMethod* methods = ScalingMethods(&count);
    ASSERT_GE(count, 4u);
    for (std::size_t i = 0; i < count; ++i) {
        const ScalingMethod& method = methods[i];
        for (std::int32_t N : PowersOfTwoTo(method.largest < 4096 ? method.largest : 4096)) {
            SCOPED_TRACE(std::string(method.name) + " at N = " + std::to_string(N));
            std::vector<double> X(static_cast<std::size_t>(N));
            UniformInput(X.data(), N, kAccuracySeed + static_cast<std::uint64_t>(N));
            std::vector<long double> reference(X.size());
            LongDoubleLeeDCT(X.data(), N, reference.data());
            ASSERT_TRUE(RunScalingMethod(method, X.data(), N));
            EXPECT_LT(RelativeL2Error(X.data(), reference.data(), N), 1e-10);
        }
    }
    ReleaseFftwPlans();
}

// The fault this guards against: a method's rows registered to another length than its
// entry's longest (the direct sum's to 2^20, where a call takes minutes, or a library's to
// the direct sum's 4096), so a table of the report stopped short or never ended. Each
// method's timing and accuracy rows are exactly N = 2, 4, ... its longest.
TEST(ScalingMethods, EachHasItsRowsAtEveryLengthToItsLongest)
{
    std::map<std::string, std::vector<std::int32_t>> lengthsOf;
    for (const std::string& row : ListedRows("")) {
        // NAME/N/..., Accuracy/NAME/N/...; a row of no length (EmptyLoop) has none.
        const std::size_t accuracy = row.compare(0, 9, "Accuracy/") == 0 ? 9 : 0;
        const std::size_t end = row.find('/', accuracy);
        if (end == std::string::npos || !std::isdigit(static_cast<unsigned char>(row[end + 1])))
            continue;
        const std::string name = row.substr(0, end);
        lengthsOf[name].push_back(static_cast<std::int32_t>(std::stol(row.substr(end + 1))));
    }
    std::size_t count = 0;
    const ScalingMethod* methods = ScalingMethods(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const ScalingMethod& method = methods[i];
        SCOPED_TRACE(method.name);
        const std::vector<std::int32_t> expected = PowersOfTwoTo(method.largest);
        if (method.timing) {
            EXPECT_EQ(lengthsOf[method.name], expected);
        }
        if (method.accuracy) {
            EXPECT_EQ(lengthsOf[std::string("Accuracy/") + method.name], expected);
        }
    }
}

// The fault this guards against: an entry's longest N itself wrong (the direct sum's given
// the fast methods' 2^20, hours of rows; a library's cut to 4096), which the rows follow and
// the test above cannot see. Written here apart from the table: the direct sum's rows stop
// at 4096, where a call takes milliseconds; every O(N log N) method's reach 2^20, as the
// report's tables in the docs do.
TEST(ScalingMethods, EachReachesTheLongestLengthItsKindHas)
{
    constexpr std::int32_t kDirectLongest = 4096;
    constexpr std::int32_t kFastLongest = 1 << 20;
    std::size_t count = 0;
    const ScalingMethod* methods = ScalingMethods(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool direct = methods[i].transform == SlowDCT;
        EXPECT_EQ(methods[i].largest, direct ? kDirectLongest : kFastLongest) << methods[i].name;
    }
}

// The method an accuracy row names, from the table of methods, on values[0..N-1] in place;
// false for a row the table does not know, or a method that cannot run at N.
bool RunNamedMethod(const std::string& row, double* values, std::int32_t N)
{
    const std::string prefix = "Accuracy/";
    if (row.compare(0, prefix.size(), prefix) != 0)
        return false;
    const ScalingMethod* method = ScalingMethodNamed(row.c_str() + prefix.size());
    // FFTW's through the plan the row uses, so its bits are the row's.
    return method != nullptr && RunScalingMethod(*method, values, N);
}

// The fault this guards against: a row calling another method than the one it names, so that
// Accuracy/SlowDCT printed FastDCT's error. Each row's error must be, bit for bit, the error
// of its own method's transform of the rows' input against the reference. Lengths where the
// methods' errors differ, FFTW's plans made once for all.
TEST(AccuracyRows, EachMeasuresTheMethodItNames)
{
    RegisterRowsOnce();
    Collector collected;
    benchmark::RunSpecifiedBenchmarks(&collected, "^Accuracy/.*/(64|1024|4096)/");
    std::map<std::string, int> lengthsSeen;
    std::map<std::string, std::map<double, std::string>> errorsAt;
    for (const std::vector<BenchRun>& group : collected.groups) {
        for (const BenchRun& run : group) {
            const std::string& row = run.run_name.function_name;
            const auto N = static_cast<std::int32_t>(std::stol(run.run_name.args));
            SCOPED_TRACE(row + " at N = " + run.run_name.args);
            std::vector<double> X(static_cast<std::size_t>(N));
            UniformInput(X.data(), N, kAccuracySeed);
            std::vector<long double> reference(X.size());
            LongDoubleLeeDCT(X.data(), N, reference.data());
            ASSERT_TRUE(RunNamedMethod(row, X.data(), N)) << "a row this test does not know";
            EXPECT_EQ(Counter(run, "rel_l2_error"), RelativeL2Error(X.data(), reference.data(), N));
            // The rows and this test both take the method from its entry: an entry calling
            // another entry's function shows as two rows of one error.
            const auto [other, unseen] =
                errorsAt[run.run_name.args].emplace(Counter(run, "rel_l2_error"), row);
            EXPECT_TRUE(unseen) << "the same error as " << other->second;
            ++lengthsSeen[row];
        }
    }
    ReleaseFftwPlans();
    // Every row at every length asked for, the libraries' where they are built in.
    EXPECT_GE(lengthsSeen.count("Accuracy/SlowDCT") + lengthsSeen.count("Accuracy/FastDCT") +
                  lengthsSeen.count("Accuracy/KeptTable"),
              3u);
    EXPECT_EQ(lengthsSeen.count("Accuracy/FFTW_REDFT10"), HaveFftw() ? 1u : 0u);
    for (const auto& [row, lengths] : lengthsSeen)
        EXPECT_EQ(lengths, 3) << row;
    std::size_t count = 0;
    const ScalingMethod* methods = ScalingMethods(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (methods[i].accuracy) {
            EXPECT_EQ(lengthsSeen.count(std::string("Accuracy/") + methods[i].name), 1u)
                << methods[i].name;
        }
    }
}
