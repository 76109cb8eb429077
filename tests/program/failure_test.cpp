// End-to-end runs of the real program whose streams fail or never end: a failure is reported
// and ends the run with its own status; endless input ends it all the same. The scaling report
// on a failing stream too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "program_text.h"
#include "run_program.h"
#include "slow_dct_call.h"

#if defined(_WIN32)

TEST(StreamFailures, NeedPosixStreams)
{
    GTEST_SKIP() << "closed descriptors, devices and broken pipes are set up with POSIX calls";
}

#else

namespace {

// The program's status after a failed read or write: neither success nor out of memory.
constexpr int kStreamFailureStatus = 2;

// Enough work to take seconds, which a run that goes on after its output has gone would do.
const std::string kLongRun = "16384\n3\n\n\n\n";

ProgramRun RunBenchmark(const std::string& input, const ProgramOptions& options)
{
    return RunProgram(DCT_BENCHMARK_PATH, input, options);
}

}  // namespace

TEST(StreamFailures, AFailedWriteEndsTheRunWithOneLineNamingIt)
{
    ProgramOptions full;
    full.output = {Stream::kFile, "/dev/full"};
    ProgramOptions closed;
    closed.output = {Stream::kClosed};
    ProgramOptions readerGone;
    readerGone.output = {Stream::kReaderGone};
    readerGone.ignoreSigpipe = true;
    const struct {
        const char* name;
        ProgramOptions options;
        int cause;
    } cases[] = {
        {"standard output a full device", full, ENOSPC},
        {"standard output closed", closed, EBADF},
        {"a pipe whose reader has gone, SIGPIPE ignored", readerGone, EPIPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunBenchmark(kLongRun, c.options);
        EXPECT_EQ(run.status, kStreamFailureStatus);
        EXPECT_EQ(run.errors, Reported("cannot write the output", c.cause));
    }
}

// With SIGPIPE at its default, the broken pipe ends the program as it ends any other.
TEST(StreamFailures, APipeWhoseReaderHasGoneStopsTheProgramBySigpipe)
{
    ProgramOptions options;
    options.output = {Stream::kReaderGone};
    const ProgramRun run = RunBenchmark(kLongRun, options);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.errors, "");
}

// A read error is no answer: the prompt is all there is, then the line naming the cause.
TEST(StreamFailures, AReadErrorEndsTheRunWithOneLineNamingIt)
{
    ProgramOptions directory;
    directory.input = {Stream::kFile, "."};
    ProgramOptions closed;
    closed.input = {Stream::kClosed};
    const struct {
        const char* name;
        ProgramOptions options;
        int cause;
    } cases[] = {
        {"standard input a directory", directory, EISDIR},
        {"standard input closed", closed, EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunBenchmark("", c.options);
        EXPECT_EQ(run.status, kStreamFailureStatus);
        EXPECT_EQ(run.output, "Length of Array:");
        EXPECT_EQ(run.errors, Reported("cannot read the input", c.cause));
    }
}

// A line that never ends is given up after a bounded read and answered as any overlong line.
TEST(EndlessInput, IsAnsweredAsAnOverlongLine)
{
    ProgramOptions zeros;
    zeros.input = {Stream::kFile, "/dev/zero"};
    const struct {
        const char* name;
        std::string input;
        ProgramOptions options;
    } cases[] = {
        {"a device of zero bytes", "", zeros},
        {"three mebibytes of digits and no line end", std::string(3 << 20, '7'), {}},
        {"an endless repeat count", "8\n" + std::string(3 << 20, '7'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunBenchmark(c.input, c.options);
        EXPECT_EQ(run.status, 0);
        const std::string closing = "\nWas input symbols\n\nPush Enter for Exit\n";
        ASSERT_GE(run.output.size(), closing.size());
        EXPECT_EQ(run.output.substr(run.output.size() - closing.size()), closing);
        EXPECT_EQ(run.errors, "");
    }
}

#ifdef DCT_SCALING_PATH
// The scaling report whose table cannot be written, to standard output or to the file
// --benchmark_out names: its message names which, and its status is 1, never success.
TEST(ScalingReport, EndsWithItsMessageAndStatus1WhenItsReportCannotBeWritten)
{
    const std::string row = "--benchmark_filter=^Accuracy/FastDCT/8/";
    ProgramOptions full;
    full.output = {Stream::kFile, "/dev/full"};
    full.arguments = {row};
    ProgramOptions fullFile;
    fullFile.arguments = {row, "--benchmark_out=/dev/full"};
    const struct {
        const char* name;
        ProgramOptions options;
        const char* message;
    } cases[] = {
        {"standard output a full device", full,
         "dct_scaling: cannot write the report to standard output\n"},
        {"--benchmark_out a full device", fullFile,
         "dct_scaling: cannot write the report to /dev/full\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunProgram(DCT_SCALING_PATH, "", c.options);
        EXPECT_EQ(run.status, 1);
        const std::string& errors = run.errors;
        const std::string message = c.message;
        ASSERT_GE(errors.size(), message.size()) << errors;
        EXPECT_EQ(errors.substr(errors.size() - message.size()), message);
    }
}
#endif

// Standard error here is a pipe, not a terminal: a phase long enough to show the progress line
// there (2.5 s, past the line's 1 s delay) writes nothing at all to it, and the output is the
// plain transcript.
TEST(ProgressLine, IsNotDrawnWhereStandardErrorIsNoTerminal)
{
    const int repeats = std::max(3, static_cast<int>(2500 / SlowCallMs(1024)));
    const ProgramRun run =
        RunBenchmark("1024\n" + std::to_string(repeats) + "\n\n\n\n", ProgramOptions());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    EXPECT_NE(run.output.find("Time of computing: "), std::string::npos);
}

#endif
