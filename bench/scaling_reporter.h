// How dct_scaling reports its rows: every timing counter derived from the row's own measured
// time, the FFTW ratio from the FFTW row of the same run, and plain numbers at the console.
#ifndef BENCH_SCALING_REPORTER_H
#define BENCH_SCALING_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Google Benchmark's reporter interface is a class to derive from; these two hold no more
// behaviour than that interface asks for.
//
// Passes every group of runs on to another reporter with its counters filled in. A group
// whose FFTW row (referenceName at the same N) has not been reported yet is held until it
// has, so its ratio divides the two rows' own times; the reference row itself reads 1. When
// referenceName is empty there is no ratio counter. Groups still held at the end (their FFTW
// row filtered out) go out with a NaN ratio.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    RatioReporter(benchmark::BenchmarkReporter* inner, std::string referenceName);
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // Whether the output stream failed (a full disk, a closed pipe): checked after Finalize.
    bool WriteFailed() const { return writeFailed; }

private:
    void Forward(std::vector<Run> runs);

    benchmark::BenchmarkReporter* inner;
    std::string referenceName;
    // The reference's seconds per call, by N and by repetition or aggregate.
    std::map<std::pair<std::string, std::string>, double> referenceTimes;
    std::vector<std::vector<Run>> held;
    bool writeFailed = false;
};

// The console table with each counter as a plain number (%.4g), not an SI-suffixed rate.
class PlainConsoleReporter : public benchmark::ConsoleReporter {
public:
    PlainConsoleReporter() : benchmark::ConsoleReporter(OO_None) {}

protected:
    void PrintRunData(const Run& run) override;
};

#endif
