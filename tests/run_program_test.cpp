// The process runner the end-to-end tests stand on: what the child is given, what comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "run_program.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace {

// Runs a helper child through RunProgram, where the first line of input names an action for the
// child, then checks the output, errors, status and signal that come back. RunChild fixes the
// program path, while ProgramOptions selects arguments, redirections and closed descriptors. The
// tests share no state, and those that need a file create and remove it themselves. The last test
// exercises NormaliseLineEnds directly, without a child.
ProgramRun RunChild(const std::string& input, const ProgramOptions& options = ProgramOptions())
{
    return RunProgram(DCT_RUN_PROGRAM_CHILD, input, options);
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
    // A child ended by a signal has no exit status, so status keeps -1 and signal carries the
    // cause.
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.signal, SIGABRT);
#endif
}

TEST(RunProgram, SaysWhyAProgramDidNotStart)
{
    // Literal concatenation makes the path, so DCT_RUN_PROGRAM_CHILD must expand to a string
    // literal.
    const ProgramRun run = RunProgram(DCT_RUN_PROGRAM_CHILD "-missing", "", ProgramOptions());
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE(run.errors.find("-missing"), std::string::npos) << run.errors;
}

TEST(RunProgram, StartsWithStandardInputClosed)
{
    ProgramOptions options;
    // The child tests descriptor 0 before reading, so the echo command is never seen and status 4
    // proves the closing.
    options.closeStdin = true;
    const ProgramRun run = RunChild("echo\nignored", options);
    EXPECT_EQ(run.errors, "stdin closed\n");
    EXPECT_EQ(run.status, 4);
}

TEST(RunProgram, TakesStandardInputFromAFile)
{
    const char* path = "run_program_test_input.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(path, std::ios::binary) << "echo\nfrom the file\n";
    ProgramOptions options;
    options.stdinPath = path;
    // The input string differs from the file's text, which shows that stdinPath takes precedence.
    const ProgramRun run = RunChild("echo\nnot this", options);
    std::remove(path);
    EXPECT_EQ(run.output, "from the file\n");
    EXPECT_EQ(run.status, 0);
}

TEST(RunProgram, WritesStandardOutputToAFile)
{
    const char* path = "run_program_test_output.txt";
    ProgramOptions options;
    options.stdoutPath = path;
    const ProgramRun run = RunChild("echo\ninto the file", options);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    // Windows refuses to remove a file that is still open this way.
    file.close();
    std::remove(path);
    EXPECT_EQ(written, "into the file");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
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
        // Compared exactly, so the expected strerror wording is part of each case.
        std::string errors;
        int signal;
    };
    ProgramOptions closed;
    closed.closeStdout = true;
    // Writing to a pipe without a reader raises SIGPIPE, which kills the child before it can
    // report, hence the empty errors. Ignored, the same write fails with EPIPE and the child exits
    // normally.
    ProgramOptions gone;
    gone.stdoutReaderGone = true;
    ProgramOptions goneIgnored = gone;
    goneIgnored.ignoreSigpipe = true;
    ProgramOptions full;
    // This device opens normally but fails writes with ENOSPC.
    full.stdoutPath = "/dev/full";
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
