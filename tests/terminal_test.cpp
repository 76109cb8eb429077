// End-to-end runs of the real program on a pseudo-terminal, as a person at a terminal has it:
// the results in a file beside the progress line, the screen a whole run leaves at several
// widths, and an interruption in the middle of a phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dct/dct.h"
#include "run_program.h"
#include "temporary_file.h"
#include "terminal_model.h"

#if defined(__linux__) || defined(__APPLE__)

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/openpty.h"

namespace {

// The size of a run's direct phase: a length whose call takes a good part of a second here,
// so a few repeats keep the line on the screen for seconds and its count short, and the
// repeats that fill the time asked for. Timed from calls in this process, which runs as fast
// as the program: the same build on the same machine, under the same emulator if any.
struct PhaseSize {
    std::int32_t N;
    int repeats;
};

// How long one SlowDCT call at N takes here: the fastest of three, since a busy machine only
// ever stretches a call.
double CallMs(std::int32_t N)
{
    std::vector<double> values(static_cast<std::size_t>(N), 1.0);
    double fastest = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        SlowDCT(values.data(), N);
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start).count();
        fastest = i == 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
}

PhaseSize SizeLasting(double ms)
{
    // Lengths double from 512 while the next call, four times as long, stays under 500 ms.
    std::int32_t N = 512;
    double callMs = 0;
    for (;; N *= 2) {
        callMs = CallMs(N);
        if (4 * callMs > 500 || N >= 4096)
            break;
    }
    const double repeats = ms / std::max(callMs, 1.0);
    return {N, repeats < 3 ? 3 : repeats > 500 ? 500 : static_cast<int>(repeats)};
}

std::string Answers(std::int32_t N, int repeats)
{
    return std::to_string(N) + "\n" + std::to_string(repeats) + "\n\n\n\n";
}

struct TerminalRun {
    std::string terminal;  // every byte that reached the terminal
    std::string file;      // standard output, when it was a file
    int status = -1;       // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string problem;   // why the run could not be made or watched
    bool noTerminal = false;  // no pseudo-terminal could be opened
};

struct TerminalOptions {
    int columns = 80;
    bool outputToFile = false;  // standard output a file; else the terminal, as standard error
    int interruption = 0;       // sent once a progress text shows; SIGINT as a typed Ctrl-C
};

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

// The child: a session of its own whose controlling terminal is the pseudo-terminal, so a
// Ctrl-C typed there reaches it as SIGINT; the signals as a shell leaves them; then the program.
[[noreturn]] void StartOnTerminal(int terminal, int input, int output)
{
    if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0)
        _exit(126);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(terminal, STDERR_FILENO) < 0)
        _exit(126);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<std::string> words = EmulatorWords();
    words.push_back(DCT_BENCHMARK_PATH);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Runs the program with its standard error (and standard output, unless in a file) on a
// pseudo-terminal of the given width, collecting what the terminal receives until the
// program has ended.
TerminalRun RunOnTerminal(const std::string& input, const TerminalOptions& options)
{
    TerminalRun run;
    winsize size{};
    size.ws_row = 50;
    size.ws_col = static_cast<unsigned short>(options.columns);
    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, &size) != 0) {
        run.noTerminal = true;
        run.problem = std::string("no pseudo-terminal can be opened here: ") + std::strerror(errno);
        return run;
    }
    const int in = DescriptorHolding(input);
    const int file = options.outputToFile ? DescriptorHolding("") : -1;
    const pid_t child = in < 0 || (options.outputToFile && file < 0) ? -1 : fork();
    if (child == 0)
        StartOnTerminal(terminal, in, options.outputToFile ? file : terminal);
    close(terminal);
    if (child < 0) {
        run.problem = "cannot start the program";
    } else {
        bool sent = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        char chunk[65536];
        for (;;) {
            pollfd watch{controller, POLLIN, 0};
            if (poll(&watch, 1, 100) < 0 && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                run.problem = "the program did not end within two minutes";
                kill(child, SIGKILL);
            }
            if ((watch.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            const ssize_t n = read(controller, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // EIO: every descriptor of the terminal in the child is closed
            run.terminal.append(chunk, static_cast<std::size_t>(n));
            if (options.interruption != 0 && !sent &&
                ProgressTexts(run.terminal.substr(run.terminal.rfind('\r') + 1)) > 0) {
                sent = true;
                if (options.interruption == SIGINT)
                    sent = write(controller, "\x03", 1) == 1;  // the Ctrl-C a person types
                else
                    kill(child, options.interruption);
            }
        }
        int wstatus = 0;
        while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(wstatus))
            run.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus))
            run.signal = WTERMSIG(wstatus);
        if (options.interruption != 0 && !sent)
            run.problem = "no progress text was seen to interrupt";
        if (file >= 0)
            run.file = ReadAll(file);
    }
    for (const int fd : {controller, in, file})
        if (fd >= 0)
            close(fd);
    return run;
}

// What a terminal of that width shows of text written as the program writes its output to a
// pseudo-terminal, each "\n" arriving as "\r\n".
TerminalModel Shown(const std::string& text, int columns)
{
    std::string bytes;
    for (const char c : text)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TerminalModel terminal;
    terminal.columns = columns;
    Feed(terminal, bytes);
    return terminal;
}

// Feeds the terminal's bytes piece by piece, each ending before a "\r" (where a redraw starts)
// or after 512 bytes, checking after each that no row it touched holds two progress texts;
// gives the number of pieces after which one showed.
int FeedWatchingRows(TerminalModel& terminal, const std::string& bytes)
{
    constexpr std::size_t kPiece = 512;
    int shown = 0;
    for (std::size_t at = 0, end = 0; at < bytes.size(); at = end) {
        end = std::min(bytes.find('\r', at + 1), std::min(at + kPiece, bytes.size()));
        const std::size_t firstRow = terminal.row;
        Feed(terminal, bytes.substr(at, end - at));
        for (std::size_t row = firstRow; row <= terminal.row; ++row) {
            const int texts = ProgressTexts(terminal.rows[row]);
            EXPECT_LE(texts, 1) << "row " << row << ": " << terminal.rows[row];
            shown += texts > 0;
        }
    }
    return shown;
}

#define SKIP_WITHOUT_TERMINAL(run)                 \
    do {                                           \
        if ((run).noTerminal)                      \
            GTEST_SKIP() << (run).problem;         \
        ASSERT_EQ((run).problem, "");              \
    } while (0)

}  // namespace

// Whether any progress text reached the terminal.
bool LineShown(const TerminalRun& run)
{
    return ProgressTexts(run.terminal) > 0;
}

// Runs a phase of the given size on a terminal until its line shows: the program can run
// faster than the calls timed for its size, when the machine was busier then, and a phase
// shorter than the line's delay shows nothing. Each try repeats four times as often, at most
// three tries.
TerminalRun RunUntilShown(PhaseSize size, const TerminalOptions& options)
{
    TerminalRun run;
    for (int attempt = 0; attempt < 3; ++attempt, size.repeats *= 4) {
        run = RunOnTerminal(Answers(size.N, size.repeats), options);
        if (run.noTerminal || !run.problem.empty() || LineShown(run))
            break;
    }
    return run;
}

// Results sent to a file while the line is drawn on the terminal: the file gets exactly what
// it gets with no terminal at all, and the terminal is left blank. The reference run repeats
// once: a phase prints its last repeat's coefficients, the same for any count of repeats.
TEST(ProgressOnATerminal, LeavesAResultsFileAsWithoutATerminal)
{
    const PhaseSize size = SizeLasting(3000);
    const ProgramRun plain = RunProgram(DCT_BENCHMARK_PATH, Answers(size.N, 1));
    ASSERT_EQ(plain.status, 0) << plain.errors;
    TerminalOptions options;
    options.outputToFile = true;
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(MaskTimes(run.file), MaskTimes(plain.output));
    TerminalModel terminal;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    EXPECT_EQ(Screen(terminal), "") << run.terminal;
}

// Output and line on one terminal, as a person has them: the line never wraps nor shares a
// row with another, and the screen it leaves is the screen of a run without it.
class ProgressOnATerminalOfWidth : public testing::TestWithParam<int> {};

TEST_P(ProgressOnATerminalOfWidth, LeavesTheScreenOfARunWithoutTheLine)
{
    const int columns = GetParam();
    const PhaseSize size = SizeLasting(3000);
    const ProgramRun plain = RunProgram(DCT_BENCHMARK_PATH, Answers(size.N, 1));
    ASSERT_EQ(plain.status, 0) << plain.errors;
    TerminalOptions options;
    options.columns = columns;
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    TerminalModel terminal;
    terminal.columns = columns;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    EXPECT_EQ(MaskTimes(Screen(terminal)), MaskTimes(Screen(Shown(plain.output, columns))));
}

INSTANTIATE_TEST_SUITE_P(Columns, ProgressOnATerminalOfWidth, testing::Values(20, 40, 120));

// An interruption while the line shows: the program ends by that signal, as it would without
// the line, and no progress text is left on the screen. A typed Ctrl-C may leave its echo,
// "^C", as it does for any program.
class InterruptedOnATerminal : public testing::TestWithParam<int> {};

TEST_P(InterruptedOnATerminal, EndsByTheSignalLeavingNoProgressText)
{
    const int signal = GetParam();
    TerminalOptions options;
    options.columns = 40;
    options.interruption = signal;
    const PhaseSize size = SizeLasting(60000);
    const TerminalRun run = RunOnTerminal(Answers(size.N, size.repeats), options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(run.status, -1);
    TerminalModel terminal;
    terminal.columns = options.columns;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0);
    for (const std::string& row : terminal.rows)
        EXPECT_EQ(ProgressTexts(row), 0) << row;
    const std::string last = Seen(terminal.rows[terminal.row]);
    EXPECT_TRUE(last.empty() || last == "^C") << last;
    EXPECT_EQ(Seen(terminal.rows[terminal.row - 1]), "Start computing");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedOnATerminal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "CtrlC"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

#else

TEST(ProgressOnATerminal, NeedsAPseudoTerminal)
{
    GTEST_SKIP() << "the runs on a terminal use POSIX pseudo-terminals";
}

#endif
