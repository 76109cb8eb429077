// End-to-end runs of the real program on a pseudo-terminal, as a person at a terminal has it:
// the results in a file beside the progress line, the screen a whole run leaves at several
// widths, in a window narrowed mid-phase and after an Enter typed mid-phase; an interruption
// in the middle of a phase and the summary it leaves, with standard error a terminal or a
// file; signals started ignored, and signals at the waits between the phases. Given Wine's
// loader and a Windows build's program, the same runs of that program under Wine, but for
// those whose outcome there is Wine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "slow_dct_call.h"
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

#include "openpty.h"

namespace {

// The program the runs start: the build's own, through the build's emulator if any; or, where
// the environment names Wine's loader (DCT_WINE) and a Windows build's program
// (DCT_WINDOWS_BENCHMARK), that program under Wine, whose console then draws itself on the
// terminal it was started on.
struct TestedProgram {
    std::string path;                    // run through the build's emulator, if any
    std::vector<std::string> arguments;  // after the path
    bool wine = false;
};

// The words that start the tested program, the build's emulator first.
std::vector<std::string> CommandWords(const TestedProgram& program)
{
    std::vector<std::string> words = EmulatorWords();
    words.push_back(program.path);
    words.insert(words.end(), program.arguments.begin(), program.arguments.end());
    return words;
}

// In a child: runs the command, or ends with 127 as a shell does for one it cannot run.
[[noreturn]] void Execute(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Wine starts its server and its services with the first program of a prefix and ends them a
// moment after the last. They keep that program's descriptors: had it run on a terminal, the
// terminal would stay open, and its run unfinished, for seconds after the program had ended,
// and each run would start them again. So one run of the program, its input a pipe this
// process holds open until it ends, waits at its first prompt through all the others; it is
// waited for until that prompt has come, when Wine is up.
void KeepWineUp(const TestedProgram& program)
{
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
        return;
    for (const int fd : {input[1], output[0]})
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (dup2(input[0], STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0 ||
            dup2(null, STDERR_FILENO) < 0)
            _exit(126);
        Execute(CommandWords(program));
    }
    close(input[0]);
    close(output[1]);
    std::string seen;
    char c;
    while (child > 0 && seen.find("Length of Array:") == std::string::npos &&
           read(output[0], &c, 1) == 1)
        seen += c;
    close(output[0]);
}

const TestedProgram& Tested()
{
    static const TestedProgram program = [] {
        TestedProgram tested;
        const char* wine = std::getenv("DCT_WINE");
        const char* windows = std::getenv("DCT_WINDOWS_BENCHMARK");
        if (wine == nullptr || *wine == '\0' || windows == nullptr || *windows == '\0') {
            tested.path = DCT_BENCHMARK_PATH;
            return tested;
        }
        tested.path = wine;
        tested.arguments = {windows};
        tested.wine = true;
        KeepWineUp(tested);
        return tested;
    }();
    return program;
}

// A case whose outcome under Wine is Wine's, not the program's, is skipped there, saying why.
#define SKIP_UNDER_WINE(why)                         \
    do {                                             \
        if (Tested().wine)                           \
            GTEST_SKIP() << "under Wine: " << (why); \
    } while (0)

std::string Answers(std::int32_t N, int repeats)
{
    return std::to_string(N) + "\n" + std::to_string(repeats) + "\n\n\n\n";
}

// The tested program's run with no terminal at all.
ProgramRun RunTested(const std::string& input)
{
    ProgramOptions options;
    options.arguments = Tested().arguments;
    return RunProgram(Tested().path, input, options);
}

// The size of a run's direct phase: a length whose call takes a good part of a second in the
// program, so a few repeats keep the line on the screen for seconds and its count short, and
// the repeats that fill the time asked for.
struct PhaseSize {
    std::int32_t N;
    int repeats;
    double callMs;  // one call's time in the program
};

// What the program itself tells of one SlowDCT call at N = 1024: its phase of a few repeats,
// as it reports it.
double ReportedCallMs()
{
    static const double ms = [] {
        constexpr int kRepeats = 4;
        const ProgramRun run = RunTested(Answers(1024, kRepeats));
        const std::string label = "Time of computing: ";
        const std::size_t at = run.output.find(label);
        const double reported =
            at == std::string::npos ? 0 : std::atof(run.output.c_str() + at + label.size());
        EXPECT_GT(reported, 0) << "no time told by the program: " << run.errors;
        return reported * 1000 / kRepeats;
    }();
    return ms;
}

// How long one SlowDCT call at N takes in the program: timed here for the build's own program;
// a Windows build has its own maths library: its call at N = 1024, as it reports it, scaled
// by N².
double CallMs(std::int32_t N)
{
    if (Tested().wine)
        return ReportedCallMs() * (N / 1024.0) * (N / 1024.0);
    return SlowCallMs(N);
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
    return {N, repeats < 3 ? 3 : repeats > 5000 ? 5000 : static_cast<int>(repeats), callMs};
}

// A length whose single SlowDCT call takes at least ms here, from a measured call scaled by N²,
// for a phase that can be interrupted before its first repeat has finished.
std::int32_t LengthOfACallLasting(double ms)
{
    std::int32_t N = 512;
    double callMs = CallMs(N);
    while (callMs < 50 && N < 4096) {
        N *= 2;
        callMs = CallMs(N);
    }
    while (callMs < ms && N < (1 << 17)) {
        N *= 2;
        callMs *= 4;
    }
    return N;
}

// One thing done to the running program, once its cue has reached the terminal after what the
// step before it did: a text, or a progress text (an empty cue) counting at least shownCount
// repeats done. After delayMs it types on the terminal ("\x03" is Ctrl-C), sends a signal
// with kill, or resizes the terminal as a window does (TIOCSWINSZ, then SIGWINCH).
struct Step {
    std::string cue;
    int shownCount = 0;
    int delayMs = 0;
    std::string typed;
    int signal = 0;
    int columns = 0;
};

struct TerminalRun {
    std::string terminal;  // every byte that reached the terminal
    std::string file;      // standard output, when it was a file
    std::string errors;    // standard error, when it was a file
    int status = -1;       // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string problem;              // why the run could not be made or watched
    bool noTerminal = false;          // no pseudo-terminal could be opened
    std::vector<std::size_t> stepAt;  // the terminal's bytes that had come when each step acted
    double endMs = -1;                // from the last step to the program's end
    bool echoing = false;  // the terminal echoes what is typed, once the program has ended
};

struct TerminalOptions {
    int columns = 80;
    bool outputToFile = false;  // standard output a file; else the terminal, as standard error
    bool errorsToFile = false;  // standard error a file; else the terminal
    bool typedInput = false;    // the answers typed on the terminal by the steps; else a file
    std::vector<int> ignored;   // signals the program starts with ignored, as nohup leaves them
    std::vector<Step> steps;
    int deadlineMs = 120000;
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
// Ctrl-C typed there reaches it as SIGINT; the signals as a shell leaves them, but for those
// to be ignored; then the program.
[[noreturn]] void StartOnTerminal(int terminal, int input, int output, int errors,
                                  const std::vector<int>& ignored, std::vector<std::string> words)
{
    if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0)
        _exit(126);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(errors, STDERR_FILENO) < 0)
        _exit(126);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(signal, SIG_DFL);
    for (const int signal : ignored)
        std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    Execute(std::move(words));
}

// The count of repeats the last progress text of text shows; -1 when it holds none.
int ShownCount(const std::string& text)
{
    int count = -1;
    for (const char* name : {"Slow DCT ", "Fast DCT "}) {
        const std::size_t at = text.rfind(name);
        if (at != std::string::npos && at + 9 < text.size() && std::isdigit(text[at + 9] & 0xff))
            count = std::atoi(text.c_str() + at + 9);
    }
    return count;
}

bool CueShown(const Step& step, const std::string& since)
{
    if (!step.cue.empty())
        return since.find(step.cue) != std::string::npos;
    const std::string last =
        since.substr(since.rfind('\r') == std::string::npos ? 0 : since.rfind('\r') + 1);
    return ProgressTexts(last) > 0 && ShownCount(last) >= step.shownCount;
}

bool Act(const Step& step, int controller, pid_t child)
{
    if (!step.typed.empty())
        return write(controller, step.typed.data(), step.typed.size()) ==
               static_cast<ssize_t>(step.typed.size());
    if (step.columns != 0) {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = static_cast<unsigned short>(step.columns);
        return ioctl(controller, TIOCSWINSZ, &size) == 0 && kill(child, SIGWINCH) == 0;
    }
    return kill(child, step.signal) == 0;
}

// Runs the program with its standard error (and standard output, unless in a file) on a
// pseudo-terminal of the given width, doing each step in turn once its cue shows, collecting
// what the terminal receives until the program has ended.
TerminalRun RunOnTerminal(const std::string& input, const TerminalOptions& options)
{
    using Clock = std::chrono::steady_clock;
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
    const int in = options.typedInput ? -1 : DescriptorHolding(input);
    const int file = options.outputToFile ? DescriptorHolding("") : -1;
    const int errors = options.errorsToFile ? DescriptorHolding("") : -1;
    const bool ready = (options.typedInput || in >= 0) && (!options.outputToFile || file >= 0) &&
                       (!options.errorsToFile || errors >= 0);
    const std::vector<std::string> words = CommandWords(Tested());
    const pid_t child = ready ? fork() : -1;
    if (child == 0)
        StartOnTerminal(terminal, options.typedInput ? terminal : in,
                        options.outputToFile ? file : terminal,
                        options.errorsToFile ? errors : terminal, options.ignored, words);
    close(terminal);
    if (child < 0) {
        run.problem = "cannot start the program";
    } else {
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(options.deadlineMs);
        Clock::time_point cued, acted;
        bool waiting = false;  // the next step's cue has shown; its delay runs
        std::size_t from = 0;  // where the next step's cue is looked for
        char chunk[65536];
        for (;;) {
            pollfd watch{controller, POLLIN, 0};
            if (poll(&watch, 1, 20) < 0 && errno != EINTR)
                break;
            const Clock::time_point now = Clock::now();
            if (now > deadline && run.problem.empty()) {
                run.problem = "the program did not end within " +
                              std::to_string(options.deadlineMs / 1000) + " s";
                kill(child, SIGKILL);
            }
            if ((watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = read(controller, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // EIO: every descriptor of the terminal in the child is closed.
                    if (run.stepAt.size() == options.steps.size() && !options.steps.empty())
                        run.endMs = std::chrono::duration<double, std::milli>(now - acted).count();
                    break;
                }
                run.terminal.append(chunk, static_cast<std::size_t>(n));
            }
            const std::size_t next = run.stepAt.size();
            if (next == options.steps.size())
                continue;
            const Step& step = options.steps[next];
            if (!waiting && CueShown(step, run.terminal.substr(from))) {
                waiting = true;
                cued = now;
            }
            if (waiting && now - cued >= std::chrono::milliseconds(step.delayMs)) {
                waiting = false;
                if (!Act(step, controller, child) && run.problem.empty())
                    run.problem = "step " + std::to_string(next) + " could not be done";
                acted = Clock::now();
                from = run.terminal.size();
                run.stepAt.push_back(from);
            }
        }
        int wstatus = 0;
        while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
        }
        termios modes{};
        run.echoing = tcgetattr(controller, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
        if (WIFEXITED(wstatus))
            run.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus))
            run.signal = WTERMSIG(wstatus);
        if (run.problem.empty() && run.stepAt.size() < options.steps.size())
            run.problem = "the program ended before step " + std::to_string(run.stepAt.size());
        if (file >= 0)
            run.file = ReadAll(file);
        if (errors >= 0)
            run.errors = ReadAll(errors);
    }
    for (const int fd : {controller, in, file, errors})
        if (fd >= 0)
            close(fd);
    return run;
}

// What a terminal of that width shows of text written as the program writes its output to a
// pseudo-terminal, each "\n" arriving as "\r\n". Under Wine what it shows is the console's
// screen, whose cursor leaves a full row at once.
TerminalModel Shown(const std::string& text, int columns)
{
    std::string bytes;
    for (const char c : text)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TerminalModel terminal;
    terminal.columns = columns;
    terminal.wrapsAtOnce = Tested().wine;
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
    EXPECT_EQ(terminal.unknown, "") << "escape sequences the terminal model does not know";
    return shown;
}

#define SKIP_WITHOUT_TERMINAL(run)         \
    do {                                   \
        if ((run).noTerminal)              \
            GTEST_SKIP() << (run).problem; \
        ASSERT_EQ((run).problem, "");      \
    } while (0)

}  // namespace

// What a run of that length prints with no terminal at all. It repeats once: a phase prints
// its last repeat's coefficients, the same for any count of repeats.
std::string PlainOutput(const PhaseSize& size)
{
    const ProgramRun plain = RunTested(Answers(size.N, 1));
    EXPECT_EQ(plain.status, 0) << plain.errors;
    return plain.output;
}

// Whether any progress text reached the terminal.
// Whether every step acted and the line showed after the last (after the start, with none).
bool LineShownAfterTheSteps(const TerminalRun& run, const TerminalOptions& options)
{
    if (run.stepAt.size() != options.steps.size())
        return false;
    const std::size_t from = run.stepAt.empty() ? 0 : run.stepAt.back();
    return ProgressTexts(run.terminal.substr(from)) > 0;
}

// Runs a phase of the given size on a terminal until its line shows after every step: the
// program can run faster than the calls timed for its size, when the machine was busier then,
// and a phase shorter than the line's delay shows nothing, one that ends before the redraw
// after a step nothing of what the step did. Each try repeats four times as often, at most
// three tries.
TerminalRun RunUntilShown(PhaseSize size, const TerminalOptions& options)
{
    TerminalRun run;
    for (int attempt = 0; attempt < 3; ++attempt, size.repeats *= 4) {
        run = RunOnTerminal(Answers(size.N, size.repeats), options);
        if (run.noTerminal || LineShownAfterTheSteps(run, options))
            break;
    }
    return run;
}

// Results sent to a file while the line is drawn on the terminal: the file gets exactly what
// it gets with no terminal at all, and the terminal is left blank.
TEST(ProgressOnATerminal, LeavesAResultsFileAsWithoutATerminal)
{
    const PhaseSize size = SizeLasting(2000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.outputToFile = true;
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(MaskTimes(run.file), MaskTimes(plain));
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
    const PhaseSize size = SizeLasting(2000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.columns = columns;
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    TerminalModel terminal;
    terminal.columns = columns;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    EXPECT_EQ(MaskTimes(Screen(terminal)), MaskTimes(Screen(Shown(plain, columns))));
}

INSTANTIATE_TEST_SUITE_P(Columns, ProgressOnATerminalOfWidth, testing::Values(20, 40, 120));

namespace {

// What an interrupted phase told on standard error, read back from its line (without "\n").
struct Summary {
    bool read = false;
    std::string phase;
    double seconds = -1;  // the time so far, in the whole seconds or minutes it was told in
    long long done = -1;
    long long Cycle = -1;
    double perCallMs = -1;  // -1 when not told
};

// The whole of text read by format, a sscanf format ending in "%n"; false for any other text.
template <typename... Values>
bool ReadsAs(const std::string& text, const char* format, Values*... values)
{
    int used = -1;
    return std::sscanf(text.c_str(), format, values..., &used) == sizeof...(values) &&
           used == static_cast<int>(text.size());
}

Summary ReadSummary(const std::string& line)
{
    Summary summary;
    const std::string prefix = "dct_benchmark: ";
    const std::string after = " interrupted after ";
    const std::size_t phaseEnd = line.find(after);
    const std::size_t toldEnd = line.find(": ", phaseEnd == std::string::npos ? 0 : phaseEnd);
    if (line.compare(0, prefix.size(), prefix) != 0 || phaseEnd == std::string::npos ||
        toldEnd == std::string::npos)
        return summary;
    summary.phase = line.substr(prefix.size(), phaseEnd - prefix.size());
    const std::string told =
        line.substr(phaseEnd + after.size(), toldEnd - phaseEnd - after.size());
    long long h = 0, m = 0, sec = 0;
    if (!ReadsAs(told, "%lld h %lld min%n", &h, &m) &&
        !ReadsAs(told, "%lld min %lld s%n", &m, &sec) && !ReadsAs(told, "%lld s%n", &sec))
        return summary;
    summary.seconds = static_cast<double>(h * 3600 + m * 60 + sec);
    const std::string counts = line.substr(toldEnd + 2);
    const std::size_t comma = counts.find(", ");
    if (!ReadsAs(counts.substr(0, comma), "%lld of %lld repetitions done%n", &summary.done,
                 &summary.Cycle))
        return summary;
    if (comma != std::string::npos) {
        double value = 0;
        char unit[3] = {};
        if (!ReadsAs(counts.substr(comma), ", %lf %2[nums] a call%n", &value, unit))
            return summary;
        const std::string u = unit;
        if (u != "ns" && u != "us" && u != "ms" && u != "s")
            return summary;
        summary.perCallMs = value * (u == "ns" ? 1e-6 : u == "us" ? 1e-3 : u == "ms" ? 1 : 1e3);
    }
    summary.read = true;
    return summary;
}

// The summary line in text, each line of which ends in endLine; empty when there is none.
std::string SummaryLine(const std::string& text, const std::string& endLine)
{
    const std::size_t at = text.find("dct_benchmark: ");
    if (at == std::string::npos)
        return "";
    return text.substr(at, text.find(endLine, at) - at);
}

// What a summary must say of the direct phase of Cycle repeats, interrupted after the
// progress line had shown shownDone of them: no fewer, the time a call exactly when one is
// done, and no more time for them all than the phase had run (told in whole seconds).
void ExpectSummary(const Summary& summary, long long Cycle, long long shownDone)
{
    ASSERT_TRUE(summary.read);
    EXPECT_EQ(summary.phase, "Slow DCT");
    EXPECT_EQ(summary.Cycle, Cycle);
    EXPECT_GE(summary.done, shownDone);
    EXPECT_LT(summary.done, Cycle);
    EXPECT_EQ(summary.perCallMs > 0, summary.done > 0);
    if (summary.done > 0) {
        EXPECT_LE(summary.perCallMs * summary.done, (summary.seconds + 1) * 1000 + 500);
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The answers typed at the two prompts, as a person types them.
std::vector<Step> TypedAnswers(std::int32_t N, int repeats)
{
    Step length, count;
    length.cue = "Length of Array:";
    length.typed = std::to_string(N) + "\r";
    count.cue = "Number of repeats (from 5000 to 500000):";
    count.typed = std::to_string(repeats) + "\r";
    return {length, count};
}

// The signal sent by a step: Ctrl-C typed on the terminal, any other by kill.
Step Sending(int signal, const std::string& cue = "", int shownCount = 0)
{
    Step step;
    step.cue = cue;
    step.shownCount = shownCount;
    if (signal == SIGINT)
        step.typed = "\x03";
    else
        step.signal = signal;
    return step;
}

std::string SignalName(int signal)
{
    return signal == SIGINT ? "CtrlC" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// An interruption must end the program at once, not when the phase it cut ends: far below
// the length of any phase it is sent in here.
constexpr double kEndBoundMs = 2000;

// The program ended by the signal, as it would have without the line. Under Wine a Ctrl-C
// ends it through Wine's default console handler, with Wine's status (0, where Windows gives
// STATUS_CONTROL_C_EXIT): that it exited is all there is to check.
void ExpectEndedBy(const TerminalRun& run, int signal)
{
    if (Tested().wine) {
        EXPECT_EQ(run.signal, 0);
        EXPECT_GE(run.status, 0);
        return;
    }
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(run.status, -1);
}

// The summary an interruption left on the terminal. Under Wine the terminal got the console's
// drawing of it, a character at a time, so it is read off the screen instead: the rows after
// the phase's "Start computing", which it fills in turn.
std::string SummaryShown(const TerminalRun& run, const TerminalModel& terminal)
{
    if (!Tested().wine)
        return SummaryLine(run.terminal, "\r\n");
    const auto start = std::find(terminal.rows.rbegin(), terminal.rows.rend(), "Start computing");
    std::string line;
    for (auto row = start; row != terminal.rows.rbegin();)
        line += *--row;
    return Seen(line);
}

// The screen up to the phase's "Start computing", which an interruption must leave whole.
std::string ScreenBeforeThePhase(const TerminalModel& terminal)
{
    const std::string screen = Screen(terminal);
    const std::string start = "\nStart computing\n";
    const std::size_t at = screen.find(start);
    return at == std::string::npos ? screen : screen.substr(0, at + start.size());
}

}  // namespace

// An interruption while the line shows, once a repeat has finished: the program ends by that
// signal, as it would without the line, within moments of it, and the row the line held
// carries the phase's summary instead, no progress text. The phase would run a minute.
class InterruptedOnATerminal : public testing::TestWithParam<int> {};

TEST_P(InterruptedOnATerminal, EndsByTheSignalAtOnceLeavingItsSummaryOnTheRow)
{
    const int signal = GetParam();
    if (signal != SIGINT)
        SKIP_UNDER_WINE("a Windows program is sent no SIGTERM or SIGHUP");
    TerminalOptions options;
    options.columns = 40;
    options.steps = {Sending(signal, "", 1)};
    const PhaseSize size = SizeLasting(60000);
    ASSERT_GE(size.repeats * size.callMs, 20000) << "the phase is too short to bound the end";
    const std::string plain = PlainOutput(size);
    const TerminalRun run = RunOnTerminal(Answers(size.N, size.repeats), options);
    SKIP_WITHOUT_TERMINAL(run);
    ExpectEndedBy(run, signal);
    RecordProperty("ms_from_signal_to_end", std::to_string(run.endMs));
    EXPECT_LT(run.endMs, kEndBoundMs);
    TerminalModel terminal;
    terminal.columns = options.columns;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0);
    for (const std::string& row : terminal.rows)
        EXPECT_EQ(ProgressTexts(row), 0) << row;
    EXPECT_EQ(ScreenBeforeThePhase(terminal), ScreenBeforeThePhase(Shown(plain, options.columns)));
    const std::string line = SummaryShown(run, terminal);
    ExpectSummary(ReadSummary(line), size.repeats,
                  ShownCount(run.terminal.substr(0, run.stepAt[0])));
    const auto start = std::find(terminal.rows.rbegin(), terminal.rows.rend(), "Start computing");
    ASSERT_NE(start, terminal.rows.rend());
    ASSERT_NE(start, terminal.rows.rbegin());
    EXPECT_EQ(Seen(*(start - 1)), line.substr(0, static_cast<std::size_t>(options.columns)));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedOnATerminal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return SignalName(info.param);
                         });

// Ctrl-C during a call that would take far longer than the wait for it: the summary says that
// no repeat had finished, and tells no time a call.
TEST(InterruptedOnATerminal, BeforeTheFirstRepeatSaysNoneWasDone)
{
    const std::int32_t N = LengthOfACallLasting(20000);
    TerminalOptions options;
    options.steps = {Sending(SIGINT)};
    const TerminalRun run = RunOnTerminal(Answers(N, 3), options);
    SKIP_WITHOUT_TERMINAL(run);
    ExpectEndedBy(run, SIGINT);
    EXPECT_LT(run.endMs, kEndBoundMs);
    TerminalModel terminal;
    Feed(terminal, run.terminal);
    const Summary summary = ReadSummary(SummaryShown(run, terminal));
    ExpectSummary(summary, 3, 0);
    EXPECT_EQ(summary.done, 0);
}

// An interruption while what is typed goes unechoed gives the terminal its echo back before
// the process ends, as the shell that waits for it may not.
TEST(InterruptedOnATerminal, GivesTheTerminalItsEchoBack)
{
    SKIP_UNDER_WINE("the terminal's modes are those Wine's console sets, which reads it itself");
    const PhaseSize size = SizeLasting(60000);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(SignalName(signal));
        TerminalOptions options;
        options.typedInput = true;
        options.steps = TypedAnswers(size.N, size.repeats);
        Step start;
        start.cue = "Push Enter for make Slow DCT";
        start.typed = "\r";
        options.steps.insert(options.steps.end(), {start, Sending(signal)});
        const TerminalRun run = RunOnTerminal("", options);
        SKIP_WITHOUT_TERMINAL(run);
        EXPECT_EQ(run.signal, signal);
        EXPECT_TRUE(run.echoing);
    }
}

// Standard error a file: no line is drawn, yet an interruption still leaves its summary there,
// and nothing else, and standard output holds what it held. Before the first repeat has
// finished (a call of twenty seconds or more) and after many (calls of a few milliseconds).
TEST(InterruptedWithStandardErrorAFile, LeavesItsSummaryThereBeforeAndAfterTheFirstRepeat)
{
    SKIP_UNDER_WINE("a Windows program is sent no SIGTERM or SIGHUP");
    const double shortCallMs = CallMs(512);
    const int manyRepeats = static_cast<int>(std::min(20000 / std::max(shortCallMs, 0.01), 1e6));
    const struct {
        const char* name;
        std::int32_t N;
        int repeats;
        bool oneDone;
    } cases[] = {
        {"before the first repeat", LengthOfACallLasting(20000), 3, false},
        {"after many", 512, manyRepeats, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalOptions options;
        options.errorsToFile = true;
        Step signal = Sending(SIGTERM, "Start computing");
        signal.delayMs = 1500;
        options.steps = {signal};
        const TerminalRun run = RunOnTerminal(Answers(c.N, c.repeats), options);
        SKIP_WITHOUT_TERMINAL(run);
        EXPECT_EQ(run.signal, SIGTERM);
        EXPECT_LT(run.endMs, kEndBoundMs);
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        const Summary summary = ReadSummary(run.errors.substr(0, run.errors.size() - 1));
        ExpectSummary(summary, c.repeats, c.oneDone ? 1 : 0);
        if (!c.oneDone) {
            EXPECT_EQ(summary.done, 0);
        }
        TerminalModel terminal;
        Feed(terminal, run.terminal);
        const std::string end = "\nStart computing\n";
        const std::string screen = Screen(terminal);
        EXPECT_EQ(screen.substr(screen.size() - std::min(screen.size(), end.size())), end);
    }
}

// Started with SIGINT and SIGHUP ignored (nohup, a shell's background job), the program keeps
// them ignored through a phase: Ctrl-C and SIGHUP then change nothing, and it runs to its end.
TEST(IgnoredSignals, StayIgnoredThroughAPhase)
{
    SKIP_UNDER_WINE("a Windows program inherits no ignored signals: Wine takes SIGINT itself");
    const PhaseSize size = SizeLasting(2000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.outputToFile = true;
    options.ignored = {SIGINT, SIGHUP};
    options.steps = {Sending(SIGINT), Sending(SIGHUP)};
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(MaskTimes(run.file), MaskTimes(plain));
    EXPECT_EQ(run.terminal.find("interrupted"), std::string::npos) << run.terminal;
}

// A signal at a wait outside the phases, before the first, between them and at the exit, ends
// the program by the signal's default action at once: nothing the phases set is left behind.
struct WaitAndSignal {
    int wait;  // 0, 1, 2: the Slow DCT, Fast DCT and exit prompts
    int signal;
};

void PrintTo(const WaitAndSignal& c, std::ostream* out)
{
    *out << "wait " << c.wait << ", signal " << c.signal;
}

class SignalAtAWait : public testing::TestWithParam<WaitAndSignal> {};

TEST_P(SignalAtAWait, EndsTheProgramByItsDefaultAction)
{
    SKIP_UNDER_WINE(
        "outside a phase Ctrl-C is the system's default handler's, here Wine's, and a "
        "Windows program is sent no SIGTERM or SIGHUP");
    const char* const prompts[] = {"Push Enter for make Slow DCT", "Push Enter for make Fast DCT",
                                   "Push Enter for Exit"};
    const WaitAndSignal c = GetParam();
    TerminalOptions options;
    options.typedInput = true;
    options.deadlineMs = 10000;
    options.steps = TypedAnswers(4, 5000);
    for (int wait = 0; wait < c.wait; ++wait) {
        Step enter;
        enter.cue = prompts[wait];
        enter.typed = "\r";
        options.steps.push_back(enter);
    }
    options.steps.push_back(Sending(c.signal, prompts[c.wait]));
    const TerminalRun run = RunOnTerminal("", options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_LT(run.endMs, kEndBoundMs);
    EXPECT_EQ(run.terminal.find("interrupted"), std::string::npos) << run.terminal;
}

const WaitAndSignal kWaitsAndSignals[] = {
    {0, SIGINT}, {0, SIGTERM}, {0, SIGHUP},  {1, SIGINT}, {1, SIGTERM},
    {1, SIGHUP}, {2, SIGINT},  {2, SIGTERM}, {2, SIGHUP},
};

std::string WaitAndSignalName(const testing::TestParamInfo<WaitAndSignal>& info)
{
    const char* const waits[] = {"AtTheSlowPrompt", "AtTheFastPrompt", "AtTheExitPrompt"};
    return std::string(waits[info.param.wait]) + "_" + SignalName(info.param.signal);
}

INSTANTIATE_TEST_SUITE_P(Waits, SignalAtAWait, testing::ValuesIn(kWaitsAndSignals),
                         WaitAndSignalName);

// The window narrowed while the line shows: the redraws that follow fit the new width, so no
// row wraps and none is left holding an older text.
TEST(ProgressOnATerminal, FitsAWindowNarrowedMidPhase)
{
    SKIP_UNDER_WINE("Wine's console keeps the size it started with: no resize reaches the program");
    const PhaseSize size = SizeLasting(2000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.outputToFile = true;
    Step narrow;
    narrow.columns = 20;
    options.steps = {narrow};
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(MaskTimes(run.file), MaskTimes(plain));
    TerminalModel terminal;
    Feed(terminal, run.terminal.substr(0, run.stepAt[0]));
    Resize(terminal, narrow.columns);
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal.substr(run.stepAt[0])), 0)
        << "no redraw after the resize";
    EXPECT_EQ(terminal.wraps, 0);
    // The last column of a row cut by the narrower window may keep a letter of the line drawn
    // when it was wider: it is never written, so not looked at.
    for (const std::string& row : terminal.rows)
        EXPECT_EQ(Seen(row.substr(0, static_cast<std::size_t>(narrow.columns - 1))), "") << row;
}

// Enter pressed while the line shows, to queue the next phase as the prompts invite: the
// screen is the one a person gets without the line, the Enter taken by the next wait and never
// echoed, so the cursor stays on the line's row.
TEST(ProgressOnATerminal, LeavesNoRowBehindAnEnterTypedMidPhase)
{
    SKIP_UNDER_WINE(
        "Wine's console reads what is typed itself, with the terminal's modes set "
        "only once a read begins: an answer typed as its prompt shows is the "
        "terminal's, cooked and echoed");
    const PhaseSize size = SizeLasting(5000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.typedInput = true;
    options.deadlineMs = 60000;
    options.steps = TypedAnswers(size.N, size.repeats);
    Step start, ahead, exit;
    start.cue = "Push Enter for make Slow DCT";
    start.typed = "\r";
    ahead.typed = "\r";  // once a progress text shows
    exit.cue = "Push Enter for Exit";
    exit.typed = "\r";
    options.steps.insert(options.steps.end(), {start, ahead, exit});
    const TerminalRun run = RunOnTerminal("", options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.echoing);
    // What the terminal echoed of the answers and of the Enter typed at a prompt.
    std::string expected = plain;
    const auto echo = [&expected](const std::string& after, const std::string& typed) {
        const std::size_t at = expected.find(after);
        ASSERT_NE(at, std::string::npos) << after;
        expected.insert(at + after.size(), typed);
    };
    echo("Length of Array:", std::to_string(size.N) + "\n");
    echo("Number of repeats (from 5000 to 500000):", std::to_string(size.repeats) + "\n");
    echo("Push Enter for make Slow DCT\n", "\n");
    echo("Push Enter for Exit\n", "\n");
    TerminalModel terminal;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    const std::vector<std::string> rows = Lines(MaskTimes(Screen(terminal)));
    const std::vector<std::string> expectedRows = Lines(MaskTimes(Screen(Shown(expected, 80))));
    const auto differ =
        std::mismatch(rows.begin(), rows.end(), expectedRows.begin(), expectedRows.end());
    EXPECT_TRUE(differ.first == rows.end() && differ.second == expectedRows.end())
        << "row " << differ.first - rows.begin() << " reads \""
        << (differ.first != rows.end() ? *differ.first : "") << "\", expected \""
        << (differ.second != expectedRows.end() ? *differ.second : "") << "\"";
}

#else

TEST(ProgressOnATerminal, NeedsAPseudoTerminal)
{
    GTEST_SKIP() << "the runs on a terminal use POSIX pseudo-terminals";
}

#endif
