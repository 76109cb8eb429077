// The harness the terminal tests stand on: what a run that stops short of its steps says of
// the cue it waited for, the stops of a job as its shell tells them, and a run's deadline
// against ctest's timeout of the test program.
#include <gtest/gtest.h>

#if defined(__linux__) || defined(__APPLE__)

#include <csignal>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "terminal_session.h"

namespace {

// A step that types once its cue shows.
Step Typing(const char* cue, const char* typed)
{
    Step step;
    step.cue = cue;
    step.typed = typed;
    return step;
}

// A run's options: its answers typed by the steps, or read from a file, so that the program
// runs to its end.
TerminalOptions Run(bool typedInput, int idleMs, int deadlineMs, const std::vector<Step>& steps)
{
    TerminalOptions options;
    options.typedInput = typedInput;
    options.idleMs = idleMs;
    options.deadlineMs = deadlineMs;
    options.steps = steps;
    return options;
}

}  // namespace

// A run that ends, or is given up, before one of its steps has acted names that step and the
// cue it waited for, whichever way it stopped short: the program ended, nothing came for the
// idle time, or the run's deadline passed.
struct ShortRun {
    const char* name;
    TerminalOptions options;
    const char* told;  // how the problem starts
};

class StoppedShort : public testing::TestWithParam<ShortRun> {};

TEST_P(StoppedShort, NamesTheStepAndTheCueItWaitedFor)
{
    const TerminalRun run = RunOnTerminal(Answers(4, 1), GetParam().options);
    if (run.noTerminal)
        GTEST_SKIP() << run.problem;
    const std::string told = GetParam().told;
    EXPECT_EQ(run.problem.substr(0, told.size()), told) << run.problem;
    EXPECT_NE(run.problem.find("; the terminal's last bytes: "), std::string::npos) << run.problem;
}

const ShortRun kShortRuns[] = {
    {"TheProgramEnded", Run(false, 0, 120000, {Typing("never printed", "x")}),
     "the program ended before step 0's cue, \"never printed\", never showed"},
    {"TheProgramEndedBeforeAProgressText", Run(false, 0, 120000, {Step()}),
     "the program ended before step 0's cue, a progress text counting 0, never showed"},
    {"NothingCameForTheIdleTime",
     Run(true, 1000, 120000, {Typing("Length of Array:", "4\r"), Typing("never printed", "x")}),
     "nothing reached the terminal for 1 s and step 1's cue, \"never printed\", never "
     "showed"},
    {"TheDeadlinePassed", Run(true, 0, 1000, {Typing("never printed", "x")}),
     "the program did not end within 1 s: step 0's cue, \"never printed\", never showed"},
};

INSTANTIATE_TEST_SUITE_P(Ways, StoppedShort, testing::ValuesIn(kShortRuns),
                         [](const testing::TestParamInfo<ShortRun>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// What a run takes of the reports written on a pipe, once its write end is closed.
TerminalRun ReportsRead(int reports[2], bool& ended)
{
    close(reports[1]);
    TerminalRun run;
    ReadJobReports(reports[0], run, ended);
    close(reports[0]);
    return run;
}

}  // namespace

// The stops of a job reach its run as the shell reports them, in turn, but for the harness's
// own freezes (SIGSTOP), with whether the terminal echoed at each; then its end. Told here by
// a child that stops itself, as the shell of a job tells it.
TEST(JobReports, TellEachStopInTurnAndTheEnd)
{
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own, whose parent is in another group of the session, as a job's is:
        // in an orphaned group (this test's own, run with no terminal) the kernel discards a
        // stop by SIGTSTP or SIGTTIN.
        setpgid(0, 0);
        for (const int stop : {SIGTSTP, SIGTTIN})
            signal(stop, SIG_DFL);
        for (const int stop : {SIGTSTP, SIGSTOP, SIGTTIN})
            raise(stop);
        _exit(5);
    }
    for (bool echoing = true;; echoing = !echoing) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        const JobReport report{status, echoing};
        ASSERT_EQ(write(reports[1], &report, sizeof report), static_cast<ssize_t>(sizeof report));
        if (!WIFSTOPPED(status))
            break;
        kill(child, SIGCONT);
    }
    bool ended = false;
    const TerminalRun run = ReportsRead(reports, ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(run.problem, "");
    EXPECT_EQ(run.stops, (std::vector<int>{SIGTSTP, SIGTTIN}));
    EXPECT_EQ(run.echoingAtStops, (std::vector<bool>{true, true}));
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.signal, 0);
}

// A shell that ends with no word of its job's end leaves the run a problem, not a status.
TEST(JobReports, TellAShellThatNeverToldTheEnd)
{
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    bool ended = false;
    const TerminalRun run = ReportsRead(reports, ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(run.problem, "the shell of the job told no end of it");
}

// Each run is given its own deadline while the test program has time for it, and only what
// is left before ctest's timeout, less the time to report, once that is less: never past it.
TEST(RunDeadline, EndsBeforeCtestsTimeout)
{
    const int last = kTestTimeoutMs - kReportMs;
    const struct {
        int ownMs;
        double elapsedMs;
        int givenMs;
    } cases[] = {
        {120000, 0, std::min(120000, last)}, {120000, last - 120000.0, 120000},
        {120000, last - 5000.0, 5000},       {120000, last, 0},
        {120000, last + 60000.0, 0},         {1000, last - 500.0, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        EXPECT_EQ(RunDeadlineMs(c.ownMs, c.elapsedMs), c.givenMs);
    }
    EXPECT_LT(kReportMs, kTestTimeoutMs);
    EXPECT_EQ(DeadlineMissed(120000, 120000), "the program did not end within 120 s");
    EXPECT_EQ(DeadlineMissed(120000, 5000), "the test program's time ran out (ctest's timeout of " +
                                                std::to_string(DCT_TEST_TIMEOUT_S) + " s, less " +
                                                std::to_string(kReportMs / 1000) + " s to report)");
}

#else

TEST(TerminalSession, NeedsAPseudoTerminal)
{
    GTEST_SKIP() << "the runs on a terminal use POSIX pseudo-terminals";
}

#endif
