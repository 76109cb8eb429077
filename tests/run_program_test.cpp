// The process runner the end-to-end tests stand on: what the child is given, what comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "run_program.h"

#ifndef _WIN32
#include <csignal>

#include <signal.h>
#endif

namespace {

ProgramRun RunChild(const std::string& input, const ProgramOptions& options = ProgramOptions())
{
    return RunProgram(DCT_RUN_PROGRAM_CHILD_PATH, input, options);
}

}  // namespace

TEST(RunProgram, FeedsTheInputAndCollectsTheOutput)
{
    // The explicit length keeps the bytes after the embedded NUL; built from the literal alone,
    // the string would stop at "a". The NUL, CR LF and 0xff would expose text handling in either
    // direction.
    const std::string bytes("a\0b\r\nc\xff", 7);
    const ProgramRun run = RunChild("echo\n" + bytes);
    EXPECT_EQ(run.output, bytes);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.signal, 0);
}

// Each argument reaches the child as one word, spaces and all.
TEST(RunProgram, PassesTheArgumentsAsTheyAre)
{
    ProgramOptions options;
    // The empty argument must survive as the blank line between the other two.
    options.arguments = {"--benchmark_out=a file", "", "-x"};
    const ProgramRun run = RunChild("arguments\n", options);
    EXPECT_EQ(NormaliseLineEnds(run.output), "--benchmark_out=a file\n\n-x\n");
    EXPECT_EQ(run.status, 0);
}

// A runner that read one pipe to its end before the other would wait forever here: the child
// blocks on a full standard error while the runner waits for its standard output to end.
TEST(RunProgram, DrainsBothStreamsOfAChildThatFillsThem)
{
    const ProgramRun run = RunChild("flood\n");
    EXPECT_EQ(run.errors, std::string(1 << 20, 'e'));
    EXPECT_EQ(run.output, std::string(1 << 20, 'o'));
    EXPECT_EQ(run.status, 0);
}

TEST(RunProgram, ReportsTheExitStatus)
{
    // POSIX hands a parent only the low 8 bits of an exit status, so the values stay below 256.
    for (const int status : {0, 1, 3, 86, 127}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(RunChild("exit " + std::to_string(status) + "\n").status, status);
    }
}

TEST(RunProgram, TellsAnAbnormalEndFromAnExit)
{
    const ProgramRun run = RunChild("abort\n");
#ifdef _WIN32
    // The C runtime's abort ends the process with status 3.
    EXPECT_EQ(run.status, 3);
#else
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.signal, SIGABRT);
#endif
}

#ifndef _WIN32
namespace {

volatile std::sig_atomic_t interruptions = 0;

void CountInterruption(int)
{
    interruptions = interruptions + 1;
}

}  // namespace

// A signal this process catches interrupts whatever the runner is waiting in (poll, a read,
// waitpid) with EINTR when its handler does not ask for a restart: the runner waits again,
// and every byte and the exit status still come back.
TEST(RunProgram, LosesNothingToSignalsThatInterruptItsWaits)
{
    struct sigaction counting {};
    counting.sa_handler = CountInterruption;
    sigemptyset(&counting.sa_mask);
    counting.sa_flags = 0;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &counting, &previous), 0);
    interruptions = 0;
    const ProgramRun run = RunChild("signalling\n");
    sigaction(SIGUSR1, &previous, nullptr);
    std::string lines, errors;
    for (int i = 0; i < 20; ++i) {
        lines += "line " + std::to_string(i) + "\n";
        errors += "error " + std::to_string(i) + "\n";
    }
    EXPECT_GT(interruptions, 0) << "none of the child's signals came";
    EXPECT_EQ(run.output, lines);
    EXPECT_EQ(run.errors, errors);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.signal, 0);
}
#endif

TEST(RunProgram, SaysWhyAProgramDidNotStart)
{
    const ProgramRun run = RunProgram(DCT_RUN_PROGRAM_CHILD_PATH "-missing", "", ProgramOptions());
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.errors.find("-missing"), std::string::npos) << run.errors;
}

TEST(RunProgram, StartsWithStandardInputClosed)
{
    ProgramOptions options;
    options.input = {Stream::kClosed};
    const ProgramRun run = RunChild("echo\nignored", options);
    EXPECT_EQ(run.errors, "stdin closed\n");
    EXPECT_EQ(run.status, 4);
}

TEST(RunProgram, TakesStandardInputFromAFile)
{
    const char* path = "run_program_test_input.txt";
    std::ofstream(path, std::ios::binary) << "echo\nfrom the file\n";
    ProgramOptions options;
    options.input = {Stream::kFile, path};
    const ProgramRun run = RunChild("echo\nnot this", options);
    std::remove(path);
    EXPECT_EQ(run.output, "from the file\n");
    EXPECT_EQ(run.status, 0);
}

// Either output stream into a file, the other still collected.
TEST(RunProgram, WritesAnOutputStreamToAFile)
{
    const char* path = "run_program_test_output.txt";
    const std::string flood(1 << 20, 'o');
    const std::string floodErrors(1 << 20, 'e');
    struct Case {
        const char* name;
        bool errors;  // else standard output
        std::string written, collected;
    } cases[] = {
        {"standard output", false, flood, floodErrors},
        {"standard error", true, floodErrors, flood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions options;
        (c.errors ? options.errors : options.output) = {Stream::kFile, path};
        const ProgramRun run = RunChild("flood\n", options);
        std::ifstream file(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
        file.close();
        std::remove(path);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(c.errors ? run.output : run.errors, c.collected);
        EXPECT_EQ(c.errors ? run.errors : run.output, "");
        EXPECT_EQ(run.status, 0);
    }
}

// How a write to a broken or missing standard output ends, as the failure tests rely on.
TEST(RunProgram, GivesTheChildTheStandardOutputAskedFor)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no signals, no /dev/full and no closed descriptor 1 to test";
#else
    struct Case {
        const char* name;
        ProgramOptions options;
        std::string errors;
        int signal;
    };
    ProgramOptions closed;
    closed.output = {Stream::kClosed};
    ProgramOptions gone;
    gone.output = {Stream::kReaderGone};
    ProgramOptions goneIgnored = gone;
    goneIgnored.ignoreSigpipe = true;
    ProgramOptions full;
    full.output = {Stream::kFile, "/dev/full"};
    const Case cases[] = {
        {"collected", ProgramOptions(), "written\n", 0},
        {"closed", closed, "write failed: Bad file descriptor\n", 0},
        {"reader gone", gone, "", SIGPIPE},
        {"reader gone, SIGPIPE ignored", goneIgnored, "write failed: Broken pipe\n", 0},
        {"a full device", full, "write failed: No space left on device\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunChild("write\n", c.options);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.signal, c.signal);
        EXPECT_EQ(run.status, c.signal == 0 ? 0 : -1);
    }
#endif
}

TEST(NormaliseLineEnds, TurnsEachCarriageReturnLineFeedIntoALineFeed)
{
    EXPECT_EQ(NormaliseLineEnds("a\r\nb\r\n\r\n"), "a\nb\n\n");
    // Only the CR directly before an LF goes, so "\r\r\n" becomes "\r\n" and is not reduced again.
    EXPECT_EQ(NormaliseLineEnds("lone\r, doubled\r\r\n, at the end\r"),
              "lone\r, doubled\r\n, at the end\r");
}
