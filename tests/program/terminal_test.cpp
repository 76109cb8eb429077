// End-to-end runs of the real program on a pseudo-terminal, as a person at a terminal has it:
// the results in a file beside the progress line, the screen a whole run leaves at several
// widths, in a window narrowed mid-phase and after an Enter typed mid-phase, at any moment of
// the phase; an interruption in the middle of a phase, or before its line shows, and the
// summary it leaves, with standard error a terminal or a file; signals started ignored, and
// signals at the waits between the phases; the program as a shell's job, started in the
// background or sent there mid-phase. Given Wine's loader and a Windows build's program, the
// same runs of that program under Wine, but for those whose outcome there is Wine's.
#include <gtest/gtest.h>

#if defined(__linux__) || defined(__APPLE__)

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace {

// A case of a table of cases prints as its name, and names its test so.
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out)
{
    return out << c.name;
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

}  // namespace

namespace {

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

}  // namespace

// Both screens row by row, the first row that differs named.
void ExpectSameRows(const std::vector<std::string>& rows, const std::vector<std::string>& expected)
{
    const auto differ = std::mismatch(rows.begin(), rows.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differ.first == rows.end() && differ.second == expected.end())
        << "row " << differ.first - rows.begin() << " reads \""
        << (differ.first != rows.end() ? *differ.first : "") << "\", expected \""
        << (differ.second != expected.end() ? *differ.second : "") << "\"";
}

// What a run of that length prints with no terminal at all. It repeats once: a phase prints
// its last repeat's coefficients, the same for any count of repeats.
std::string PlainOutput(const PhaseSize& size)
{
    const ProgramRun plain = RunTested(Answers(size.N, 1));
    EXPECT_EQ(plain.status, 0) << plain.errors;
    return plain.output;
}

// The first phase's seconds, as the program told them; -1 when it told none.
double SlowPhaseSeconds(const std::string& output)
{
    const std::string label = "Time of computing: ";
    const std::size_t at = output.find(label);
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + label.size());
}

// text with each "Time of computing: ... s." replaced in turn by the one of the run's bytes.
std::string WithTimesOf(std::string text, const std::string& run)
{
    const std::string label = "Time of computing: ";
    std::size_t at = 0, from = 0;
    while ((at = text.find(label, at)) != std::string::npos &&
           (from = run.find(label, from)) != std::string::npos) {
        const std::size_t end = text.find(" s.", at);
        const std::size_t runEnd = run.find(" s.", from);
        if (end == std::string::npos || runEnd == std::string::npos)
            break;
        text.replace(at, end - at, run.substr(from, runEnd - from));
        at += runEnd - from;
        from = runEnd;
    }
    return text;
}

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

// The signal sent by a step: Ctrl-C and Ctrl-\\ typed on the terminal, any other by kill.
Step Sending(int signal, const std::string& cue = "", int shownCount = 0)
{
    Step step;
    step.cue = cue;
    step.shownCount = shownCount;
    if (signal == SIGINT)
        step.typed = "\x03";
    else if (signal == SIGQUIT)
        step.typed = "\x1c";
    else
        step.signal = signal;
    return step;
}

std::string SignalName(int signal)
{
    const struct {
        int signal;
        const char* name;
    } names[] = {{SIGINT, "CtrlC"},    {SIGQUIT, "CtrlBackslash"}, {SIGTERM, "SIGTERM"},
                 {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},       {SIGUSR1, "SIGUSR1"},
                 {SIGALRM, "SIGALRM"}, {SIGXCPU, "SIGXCPU"}};
    for (const auto& entry : names)
        if (entry.signal == signal)
            return entry.name;
    return "signal" + std::to_string(signal);
}

// An interruption must end the program at once, not when the phase it cut, or the call it
// cut, would have ended: its end must come before what was left of either at this machine's
// own pace, seconds at the least here, so that a slow or busy machine, which slows the phase
// as much, never fails it. The time it took is recorded beside.
void ExpectEndedBefore(const TerminalRun& run, double leftMs)
{
    testing::Test::RecordProperty("ms_from_signal_to_end", std::to_string(run.endMs));
    EXPECT_LT(run.endMs, leftMs) << "the program ran on after the signal, as if to the end of "
                                    "what it cut";
}

// The least a call lasts that an interruption cuts before its first repeat has finished.
constexpr double kLongCallMs = 20000;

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

// An interruption while the line shows, once a repeat has finished, by any signal whose default
// action ends the program (Ctrl-C, Ctrl-\\ and the signals another process sends): the program
// ends by that signal, as it would without the line, within moments of it, and the row the
// line held carries the phase's summary instead, no progress text. The phase would run a
// minute.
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
    TerminalModel terminal;
    terminal.columns = options.columns;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0);
    for (const std::string& row : terminal.rows)
        EXPECT_EQ(ProgressTexts(row), 0) << row;
    EXPECT_EQ(ScreenBeforeThePhase(terminal), ScreenBeforeThePhase(Shown(plain, options.columns)));
    const std::string line = SummaryShown(run, terminal);
    const Summary summary = ReadSummary(line);
    ExpectSummary(summary, size.repeats, ShownCount(run.terminal.substr(0, run.stepAt[0])));
    ExpectEndedBefore(run, static_cast<double>(size.repeats - summary.done) * size.callMs);
    const auto start = std::find(terminal.rows.rbegin(), terminal.rows.rend(), "Start computing");
    ASSERT_NE(start, terminal.rows.rend());
    ASSERT_NE(start, terminal.rows.rbegin());
    EXPECT_EQ(Seen(*(start - 1)), line.substr(0, static_cast<std::size_t>(options.columns)));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedOnATerminal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1,
                                         SIGALRM, SIGXCPU),
                         [](const testing::TestParamInfo<int>& info) {
                             return SignalName(info.param);
                         });

// Ctrl-C during a call that would take far longer than the wait for it: the summary says that
// no repeat had finished, and tells no time a call.
TEST(InterruptedOnATerminal, BeforeTheFirstRepeatSaysNoneWasDone)
{
    const std::int32_t N = LengthOfACallLasting(kLongCallMs);
    TerminalOptions options;
    options.steps = {Sending(SIGINT)};
    const TerminalRun run = RunOnTerminal(Answers(N, 3), options);
    SKIP_WITHOUT_TERMINAL(run);
    ExpectEndedBy(run, SIGINT);
    ExpectEndedBefore(run, kLongCallMs);
    TerminalModel terminal;
    Feed(terminal, run.terminal);
    const Summary summary = ReadSummary(SummaryShown(run, terminal));
    ExpectSummary(summary, 3, 0);
    EXPECT_EQ(summary.done, 0);
}

// An interruption while what is typed goes unechoed gives the terminal its echo back before
// the process ends, as the shell that waits for it may not (dash does not).
TEST(InterruptedOnATerminal, GivesTheTerminalItsEchoBack)
{
    SKIP_UNDER_WINE("the terminal's modes are those Wine's console sets, which reads it itself");
    const PhaseSize size = SizeLasting(60000);
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE(SignalName(signal));
        TerminalOptions options;
        options.typedInput = true;
        options.steps = TypedAnswers(size.N, size.repeats);
        Step start;
        start.cue = "Push Enter for make Slow DCT";
        start.typed = "\r";
        options.steps.insert(options.steps.end(), {start, Sending(signal, "", 1)});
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
        {"before the first repeat", LengthOfACallLasting(kLongCallMs), 3, false},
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
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        const Summary summary = ReadSummary(run.errors.substr(0, run.errors.size() - 1));
        ExpectSummary(summary, c.repeats, c.oneDone ? 1 : 0);
        // What was left: the rest of the long call, or the calls not begun.
        ExpectEndedBefore(run, c.oneDone
                                   ? static_cast<double>(c.repeats - summary.done - 1) * shortCallMs
                                   : kLongCallMs - signal.delayMs);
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
// The wait never ends by itself, so a program the signal did not end is given up at the run's
// deadline, far past any dialogue this short.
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
    options.deadlineMs = 30000;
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

// What a terminal that cuts its rows, or one that reflows them (tmux, VTE, kitty), shows of a
// run whose window was resized at each step, the rows each piece of bytes touched watched as
// FeedWatchingRows watches them.
TerminalModel ResizedAtEachStep(const TerminalRun& run, const std::vector<Step>& steps,
                                bool reflows, int& shown)
{
    TerminalModel terminal;
    terminal.reflows = reflows;
    std::size_t at = 0;
    shown = 0;
    for (std::size_t step = 0; step <= steps.size(); ++step) {
        const std::size_t end = step < steps.size() ? run.stepAt[step] : run.terminal.size();
        shown = FeedWatchingRows(terminal, run.terminal.substr(at, end - at));
        at = end;
        if (step < steps.size())
            Resize(terminal, steps[step].columns);
    }
    return terminal;
}

// The window narrowed, or resized again and again, while the line shows: the redraws that
// follow fit each new width, so no row wraps, and none is left holding an older text or a
// piece of one, whether the terminal cut the rows the line had drawn or reflowed them into
// more rows. Each resize is made while the program is stopped, so that its redraws come after.
namespace {

struct Resizing {
    const char* name;
    bool reflows;
    std::vector<int> widths;
};

}  // namespace

class ResizedMidPhase : public testing::TestWithParam<Resizing> {};

TEST_P(ResizedMidPhase, LeavesNoRowHoldingAnOlderText)
{
    SKIP_UNDER_WINE("Wine's console keeps the size it started with: no resize reaches the program");
    const Resizing c = GetParam();
    const PhaseSize size = SizeLasting(2000.0 + 1000.0 * static_cast<double>(c.widths.size()));
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.outputToFile = true;
    for (const int width : c.widths) {
        Step resize;
        // Once the line has been redrawn after the resize before: wide enough for a text.
        resize.columns = width;
        resize.frozen = true;
        options.steps.push_back(resize);
    }
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(MaskTimes(run.file), MaskTimes(plain));
    int shown = 0;
    const TerminalModel terminal = ResizedAtEachStep(run, options.steps, c.reflows, shown);
    EXPECT_GT(shown, 0) << "no redraw after the last resize";
    EXPECT_EQ(terminal.wraps, 0);
    // The last column of a row cut by the narrower window may keep a letter of the line drawn
    // when it was wider: it is never written, so not looked at.
    for (const std::string& row : terminal.rows)
        EXPECT_EQ(Seen(row.substr(0, static_cast<std::size_t>(terminal.columns - 1))), "") << row;
}

const Resizing kResizings[] = {
    {"NarrowedOnATerminalThatCutsRows", false, {20}},
    {"NarrowedOnATerminalThatReflowsRows", true, {30}},
    {"NarrowedFarOnATerminalThatReflowsRows", true, {24}},
    {"ResizedAgainAndAgainOnATerminalThatReflowsRows", true, {30, 60, 24, 45, 28, 80, 26}},
};

INSTANTIATE_TEST_SUITE_P(Widths, ResizedMidPhase, testing::ValuesIn(kResizings),
                         CaseName<Resizing>);

// A terminal that tells no width (stty cols 0), here in a window of 30 columns: with no
// COLUMNS the line is not drawn at all, since no text is sure not to wrap; with COLUMNS it fits
// that width. Either way the screen is the one of a run without the line: no row wraps, none
// is left holding a text. A phase too short to have shown the line repeats four times as often.
class NoWidthTold : public testing::TestWithParam<bool> {};

TEST_P(NoWidthTold, LeavesNoRowBehind)
{
    SKIP_UNDER_WINE("a Windows console always tells its width");
    const bool columnsSet = GetParam();
    constexpr int kWindow = 30;
    PhaseSize size = SizeLasting(3000);
    TerminalOptions options;
    options.columns = 0;
    if (columnsSet)
        options.environment = {"COLUMNS=" + std::to_string(kWindow)};
    TerminalRun run;
    for (int attempt = 0; attempt < 3; ++attempt, size.repeats *= 4) {
        run = RunOnTerminal(Answers(size.N, size.repeats), options);
        if (run.noTerminal || SlowPhaseSeconds(run.terminal) >= 1.5)
            break;
    }
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_GE(SlowPhaseSeconds(run.terminal), 1.5) << "no phase lasted long enough for the line";
    EXPECT_EQ(run.status, 0);
    TerminalModel terminal;
    terminal.columns = kWindow;
    const int shown = FeedWatchingRows(terminal, run.terminal);
    EXPECT_EQ(shown > 0, columnsSet);
    // The times told wrap as the run's own do.
    const TerminalModel expected = Shown(WithTimesOf(PlainOutput(size), run.terminal), kWindow);
    EXPECT_EQ(terminal.wraps, expected.wraps);
    ExpectSameRows(Lines(Screen(terminal)), Lines(Screen(expected)));
}

INSTANTIATE_TEST_SUITE_P(Environment, NoWidthTold, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ColumnsSet" : "NoColumns";
                         });

// A read that fails at a prompt (the input a directory, or closed) while the output and
// standard error are one terminal: the failure's line starts on a row of its own, not after the
// prompt. A file or a pipe gets the bytes it always got.
namespace {

struct FailedRead {
    const char* name;
    bool closed;        // else a directory
    bool outputToFile;  // else the terminal
    bool errorsToFile;  // else the terminal
    const char* screen;
    const char* file;  // what the file got
};

}  // namespace

class FailedReadAtAPrompt : public testing::TestWithParam<FailedRead> {};

TEST_P(FailedReadAtAPrompt, StartsTheFailureOnARowOfItsOwn)
{
    SKIP_UNDER_WINE("a Windows program's input is Wine's");
    const FailedRead c = GetParam();
    TerminalOptions options;
    options.inputPath = c.closed ? "" : ".";
    options.closedInput = c.closed;
    options.outputToFile = c.outputToFile;
    options.errorsToFile = c.errorsToFile;
    const TerminalRun run = RunOnTerminal("", options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Screen(Shown(run.terminal, 80)), c.screen) << run.terminal;
    EXPECT_EQ(c.outputToFile ? run.file : run.errors, c.file);
}

#define DCT_DIRECTORY_READ "dct_benchmark: cannot read the input: Is a directory\n"

const FailedRead kFailedReads[] = {
    {"DirectoryOnTheTerminal", false, false, false, "Length of Array:\n" DCT_DIRECTORY_READ, ""},
    {"ClosedOnTheTerminal", true, false, false,
     "Length of Array:\ndct_benchmark: cannot read the input: Bad file descriptor\n", ""},
    {"ErrorsInAFile", false, false, true, "Length of Array:\n", DCT_DIRECTORY_READ},
    {"OutputInAFile", false, true, false, DCT_DIRECTORY_READ, "Length of Array:"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, FailedReadAtAPrompt, testing::ValuesIn(kFailedReads),
                         CaseName<FailedRead>);

// Answers from a file, the line and the output on the terminal, and Enter pressed there while
// the line shows: the echo is held on the line's terminal though it is not the input, so the
// Enter leaves no row behind and stays in the terminal's input for whoever reads it next.
TEST(ProgressOnATerminal, HoldsTheEchoOfItsTerminalWithAnswersFromAFile)
{
    SKIP_UNDER_WINE("the terminal's modes are those Wine's console sets");
    const PhaseSize size = SizeLasting(3000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    Step enter;
    enter.typed = "\r";  // once a progress text shows, the program stopped meanwhile
    enter.frozen = true;
    options.steps = {enter};
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.echoing);
    TerminalModel terminal;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    ExpectSameRows(Lines(MaskTimes(Screen(terminal))), Lines(MaskTimes(Screen(Shown(plain, 80)))));
}

#if defined(DCT_TMUX_PATH)
namespace {

// The name of this process's own tmux server, so that no other is touched.
std::string TmuxServer()
{
    return "dct_terminal_test_" + std::to_string(getpid());
}

// What a tmux command prints, on the tests' own server (its socket named after this process),
// with no configuration read; empty when tmux cannot be run.
std::string Tmux(const std::string& arguments)
{
    const std::string command = std::string(DCT_TMUX_PATH) + " -f /dev/null -L " + TmuxServer() +
                                " " + arguments + " 2>/dev/null";
    std::string printed;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            printed.append(chunk, n);
        pclose(pipe);
    }
    return printed;
}

// A file of its own in the temporary directory holding text, for a program tmux starts, which
// sees none of this process's descriptors; empty when none can be made.
std::string NamedFileHolding(const std::string& text)
{
    const char* directory = std::getenv("TMPDIR");
    std::string path =
        std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
        "/dct_terminal_test_XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
        return "";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written ? path : "";
}

// Whether a process sent SIGSTOP, not this process's child, has stopped, as ps tells its state;
// false when it ended first (a zombie, or gone).
bool HasStopped(pid_t pid)
{
    const std::string command = "ps -o stat= -p " + std::to_string(pid);
    for (;;) {
        std::string state;
        if (std::FILE* pipe = popen(command.c_str(), "r")) {
            char text[64] = {};
            if (std::fgets(text, sizeof text, pipe) != nullptr)
                state = text;
            pclose(pipe);
        }
        const std::size_t at = state.find_first_not_of(' ');
        if (at == std::string::npos || std::strchr("RSDI", state[at]) == nullptr)
            return at != std::string::npos && state[at] == 'T';
        usleep(1000);
    }
}

// The process the shell pid runs, once it has started it, as pgrep tells; 0 when none comes.
pid_t ChildOf(pid_t pid)
{
    const std::string command = "pgrep -P " + std::to_string(pid);
    for (int tries = 0; pid > 0 && tries < 10000; ++tries) {
        pid_t child = 0;
        if (std::FILE* pipe = popen(command.c_str(), "r")) {
            char text[64] = {};
            if (std::fgets(text, sizeof text, pipe) != nullptr)
                child = std::atoi(text);
            pclose(pipe);
        }
        if (child > 0)
            return child;
        usleep(1000);
    }
    return 0;
}

// The pane's rows that hold anything, but tmux's own line of a pane whose program has ended.
std::vector<std::string> PaneRows(const std::string& capture)
{
    std::vector<std::string> rows;
    for (const std::string& row : Lines(capture))
        if (!Seen(row).empty() && row.compare(0, 12, "Pane is dead") != 0)
            rows.push_back(Seen(row));
    return rows;
}

}  // namespace
#endif

// The same narrowing in tmux itself, a terminal that reflows its rows, where tmux is installed:
// the program's results in a file, its line in an 80-column window, below a row as it is below
// the shell's command line, narrowed to 30 columns while the line shows (the program stopped
// meanwhile), then, once the line has been redrawn, Ctrl-C. No row of the pane or of its
// history, where tmux moves the rows that no longer fit, holds anything but the row above and
// the summary: no piece of a text tmux reflowed into two rows is left. The phase would run a
// minute, so that no machine ends it before its moments.
TEST(InTmux, NarrowedMidPhaseLeavesNoPieceOfTheLine)
{
    SKIP_UNDER_WINE("Wine's console keeps the size it started with");
#if !defined(DCT_TMUX_PATH)
    GTEST_SKIP() << "no tmux in this build (CMake says why)";
#else
    if (Tmux("-V").compare(0, 5, "tmux ") != 0)
        GTEST_SKIP() << "tmux cannot be run here";
    const std::string kAbove = "dct_benchmark";
    const PhaseSize size = SizeLasting(60000);
    const std::string answers = NamedFileHolding(Answers(size.N, size.repeats));
    const std::string results = NamedFileHolding("");
    ASSERT_FALSE(answers.empty() || results.empty()) << "no temporary file can be made";
    // On a screen's first row tmux would put the cursor of a line it reflows on the line's last
    // piece, the first pushed above the screen: the row above keeps the line off it. The pane's
    // shell runs the program as its child, since tmux continues a pane's own process at once
    // when it stops.
    Tmux("new-session -d -x 80 -y 20 'echo " + kAbove + "; " + Tested().path + " < " + answers +
         " > " + results + "; exit' \\; set-option remain-on-exit on");
    const pid_t program = ChildOf(std::atoi(Tmux("display-message -p '#{pane_pid}'").c_str()));
    ASSERT_GT(program, 0) << "tmux started no program";
    // Each moment is what the pane shows: the line, then a count the line had not shown.
    int shownBefore = -1;
    bool interrupted = false;
    for (std::string state; (state = Tmux("display-message -p '#{pane_dead}'")) == "0\n";) {
        const std::string pane = Tmux("capture-pane -p");
        if (shownBefore < 0 && ProgressTexts(pane) > 0 && kill(program, SIGSTOP) == 0 &&
            HasStopped(program)) {
            shownBefore = ShownCount(pane);
            const bool narrowed =
                Tmux("resize-window -x 30").empty() &&
                Tmux("display-message -p '#{window_width}'").compare(0, 2, "30") == 0;
            kill(program, SIGCONT);
            ASSERT_TRUE(narrowed) << "tmux did not narrow the window";
        } else if (shownBefore >= 0 && !interrupted && ShownCount(pane) > shownBefore) {
            interrupted = kill(program, SIGINT) == 0;
        }
        usleep(20000);
    }
    const std::vector<std::string> rows = PaneRows(Tmux("capture-pane -p -S -"));
    Tmux("kill-server");
    unlink(answers.c_str());
    unlink(results.c_str());
    ASSERT_TRUE(interrupted) << "the phase ended before the line was redrawn after the resize";
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), kAbove);
    std::string after;
    for (std::size_t row = 1; row < rows.size(); ++row)
        after += rows[row];
    EXPECT_EQ(after.compare(0, 42, "dct_benchmark: Slow DCT interrupted after "), 0)
        << "after the row above: " << after;
    EXPECT_EQ(ProgressTexts(after), 0) << after;
#endif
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
    PhaseSize size = SizeLasting(5000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.typedInput = true;
    // A phase that ended before its line showed (the calls ran faster than they were timed,
    // on a machine busier then) waits at the next prompt for the Enter no step typed: given up
    // once silent, it is tried again with four times the repeats.
    options.idleMs = 5000;
    Step start, ahead, exit;
    start.cue = "Push Enter for make Slow DCT";
    start.typed = "\r";
    ahead.typed = "\r";  // once a progress text shows, the program stopped meanwhile
    ahead.frozen = true;
    exit.cue = "Push Enter for Exit";
    exit.typed = "\r";
    TerminalRun run;
    for (int attempt = 0; attempt < 3; ++attempt, size.repeats *= 4) {
        options.steps = TypedAnswers(size.N, size.repeats);
        options.steps.insert(options.steps.end(), {start, ahead, exit});
        run = RunOnTerminal("", options);
        if (run.noTerminal || run.stepAt.size() > 3)
            break;
    }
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
    ExpectSameRows(rows, expectedRows);
}

namespace {

// When a key is typed, or the terminal taken away, in a run whose steps are the two answers,
// the Enter that starts the direct phase and then the step in question.
enum class Moment { kBeforeTheLine, kWhileTheLineShows, kAsTheCoefficientsPrint };

constexpr std::size_t kStartStep = 2;
constexpr std::size_t kMidPhaseStep = 3;

// The step acting at that moment of a phase of length N: 0.3 s after "Start computing", well
// before the line's second; once a progress text shows; once the first coefficient, the
// ramp's mean, shows below the line's row.
Step ActingAt(Moment moment, std::int32_t N)
{
    Step step;
    if (moment == Moment::kBeforeTheLine) {
        step.cue = "Start computing";
        step.delayMs = 300;
    } else if (moment == Moment::kAsTheCoefficientsPrint) {
        step.cue = std::to_string((N - 1) / 2) + ".5\r\n";
    }
    return step;
}

// Whether the mid-phase step came at its moment: a busy machine may answer a cue late, or run
// the phase faster than timed, so that it ends before the step.
bool CameAtItsMoment(const TerminalRun& run, Moment moment)
{
    if (run.stepAt.size() <= kMidPhaseStep)
        return false;
    const std::size_t from = run.stepAt[kStartStep];
    const std::size_t at = run.stepAt[kMidPhaseStep];
    const std::string before = run.terminal.substr(from, at - from);
    const std::string after = run.terminal.substr(at);
    const std::string restOfPhase = after.substr(0, after.find("Finish computing"));
    switch (moment) {
    case Moment::kBeforeTheLine:
        return ProgressTexts(before) == 0 && ProgressTexts(restOfPhase) > 0;
    case Moment::kWhileTheLineShows: return ProgressTexts(restOfPhase) > 0;
    case Moment::kAsTheCoefficientsPrint: return ProgressTexts(before) > 0;
    }
    return false;
}

// Runs a typed session whose direct phase is sized to last ms, what the mid-phase step does
// (its typing or its move, frozen or not) at its moment, the steps after it then; each try
// that missed the moment (came tells) repeats four times as often, at most three tries. Gives
// the size of the last try.
TerminalRun RunAtTheMoment(Moment moment, double ms, TerminalOptions options, const Step& does,
                           const std::vector<Step>& after, PhaseSize& size,
                           bool (*came)(const TerminalRun&, Moment) = CameAtItsMoment)
{
    size = SizeLasting(ms);
    Step midPhase = ActingAt(moment, size.N);
    midPhase.typed = does.typed;
    midPhase.move = does.move;
    midPhase.frozen = does.frozen;
    TerminalRun run;
    options.typedInput = true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            size.repeats *= 4;
        options.steps = TypedAnswers(size.N, size.repeats);
        Step start;
        start.cue = "Push Enter for make Slow DCT";
        start.typed = "\r";
        options.steps.push_back(start);
        options.steps.push_back(midPhase);
        options.steps.insert(options.steps.end(), after.begin(), after.end());
        run = RunOnTerminal("", options);
        if (run.noTerminal || came(run, moment))
            break;
    }
    return run;
}

// The screen of a session typed at the terminal: the answers, and an Enter at each of the
// prompts named, as the terminal echoes them around what the program prints.
std::string TypedScreen(std::string plain, const PhaseSize& size,
                        const std::vector<std::string>& enteredAt)
{
    const auto echo = [&plain](const std::string& after, const std::string& typed) {
        const std::size_t at = plain.find(after);
        EXPECT_NE(at, std::string::npos) << after;
        if (at != std::string::npos)
            plain.insert(at + after.size(), typed);
    };
    echo("Length of Array:", std::to_string(size.N) + "\n");
    echo("Number of repeats (from 5000 to 500000):", std::to_string(size.repeats) + "\n");
    for (const std::string& prompt : enteredAt)
        echo(prompt + "\n", "\n");
    return plain;
}

// The rows a run left against those expected, times masked. An Enter typed mid-phase while
// the terminal echoes breaks a row in two where its echo falls, between any two of the
// program's bytes, from the phase's first row to the next phase's "Start computing": with
// echoed, the first row that differs is joined to the one after it before they are compared.
void ExpectRows(std::vector<std::string> rows, const std::vector<std::string>& expected,
                bool echoed)
{
    std::size_t differ = 0;
    while (differ < rows.size() && differ < expected.size() &&
           MaskTimes(rows[differ]) == MaskTimes(expected[differ]))
        ++differ;
    if (echoed) {
        const auto start = std::find(expected.begin(), expected.end(), "Start computing");
        const auto next = std::find(start == expected.end() ? start : start + 1, expected.end(),
                                    "Start computing");
        EXPECT_GT(differ, static_cast<std::size_t>(start - expected.begin()))
            << "the echo fell before the phase";
        EXPECT_LE(differ, static_cast<std::size_t>(next - expected.begin()))
            << "the echo fell after the next phase had started";
        ASSERT_LT(differ + 1, rows.size()) << "no row holds the echo of the Enter";
        rows[differ] += rows[differ + 1];
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(differ) + 1);
    }
    for (std::string& row : rows)
        row = MaskTimes(row);
    std::vector<std::string> masked;
    for (const std::string& row : expected)
        masked.push_back(MaskTimes(row));
    ExpectSameRows(rows, masked);
}

struct EnterTyped {
    const char* name;
    Moment moment;
    bool echoed;  // the terminal echoes it: the line's hold of the echo has not begun or is over
};

}  // namespace

// An Enter typed during the direct phase, whenever it comes, stays in the terminal's input
// for the wait after the phase: the fast phase starts with no further key, and the screen is
// the one a person gets without the line, with the Enter's echo where the terminal echoed it.
// A program that threw away what was typed before it held the echo, or while it did, would
// wait at the next prompt instead.
class EnterTypedMidPhase : public testing::TestWithParam<EnterTyped> {};

TEST_P(EnterTypedMidPhase, IsTakenByTheNextWait)
{
    SKIP_UNDER_WINE(
        "Wine's console reads what is typed itself, with the terminal's modes set "
        "only once a read begins");
    const EnterTyped c = GetParam();
    TerminalOptions options;
    options.idleMs = 5000;
    Step ahead;
    ahead.typed = "\r";
    // Typed while the program is stopped, so that the phase is sure to run on after it; once
    // the coefficients print, the moment is the cue's, the phase over.
    ahead.frozen = c.moment != Moment::kAsTheCoefficientsPrint;
    Step exit;
    exit.cue = "Push Enter for Exit";
    exit.typed = "\r";
    PhaseSize size{};
    const TerminalRun run = RunAtTheMoment(c.moment, 3000, options, ahead, {exit}, size);
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_TRUE(CameAtItsMoment(run, c.moment)) << "the Enter never came at its moment";
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.echoing);
    const std::string plain = PlainOutput(size);
    const std::string expected =
        TypedScreen(plain, size, {"Push Enter for make Slow DCT", "Push Enter for Exit"});
    TerminalModel terminal;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    ExpectRows(Lines(Screen(terminal)), Lines(Screen(Shown(expected, 80))), c.echoed);
}

const EnterTyped kEntersTyped[] = {
    {"BeforeTheLineShows", Moment::kBeforeTheLine, true},
    {"WhileTheLineShows", Moment::kWhileTheLineShows, false},
    {"AsTheCoefficientsPrint", Moment::kAsTheCoefficientsPrint, true},
};

INSTANTIATE_TEST_SUITE_P(Moments, EnterTypedMidPhase, testing::ValuesIn(kEntersTyped),
                         CaseName<EnterTyped>);

namespace {

std::string StopsTold(const std::vector<int>& stops)
{
    std::string told;
    for (const int stop : stops)
        told += std::string(told.empty() ? "" : ", ") + strsignal(stop);
    return told.empty() ? "never stopped" : "stopped: " + told;
}

// The rows of a screen that hold anything: what the program printed, whichever Enters were
// echoed between.
std::vector<std::string> RowsWithText(const std::string& screen)
{
    std::vector<std::string> rows;
    for (const std::string& row : Lines(MaskTimes(screen)))
        if (!row.empty())
            rows.push_back(row);
    return rows;
}

}  // namespace

namespace {

// The rows of a screen that hold anything, but for the lines of the shell of a job: its
// notices of a stop ("[1]+  Stopped"), of a bg ("[1]+ dct_benchmark &") and of a fg
// ("dct_benchmark").
std::vector<std::string> ProgramRows(const std::string& screen)
{
    std::vector<std::string> rows;
    for (const std::string& row : RowsWithText(screen))
        if (row.compare(0, 4, "[1]+") != 0 && row != "dct_benchmark")
            rows.push_back(row);
    return rows;
}

}  // namespace

// Started in the background, as "prog < answers &" starts it, its answers in a file and its
// output on the terminal or in a file: the line is never drawn, for the terminal is the
// shell's, and a row drawn there, or blanked at the phase's end, would land on the prompt and
// on what a person types at it; the program is never stopped for touching the terminal's modes
// (a background process that sets them gets SIGTTOU, which stops it), and ends as in the
// foreground. Its phase lasts long enough for the line to have shown in the foreground: each
// try shorter than that repeats four times as often.
class StartedInTheBackground : public testing::TestWithParam<bool> {};

TEST_P(StartedInTheBackground, RunsToItsEndUnstopped)
{
    SKIP_UNDER_WINE("a Windows program has no process group for the terminal to leave behind");
    const bool outputToFile = GetParam();
    PhaseSize size = SizeLasting(3000);
    TerminalOptions options;
    options.job = Job::kBackground;
    options.outputToFile = outputToFile;
    TerminalRun run;
    for (int attempt = 0; attempt < 3; ++attempt, size.repeats *= 4) {
        run = RunOnTerminal(Answers(size.N, size.repeats), options);
        if (run.noTerminal || SlowPhaseSeconds(outputToFile ? run.file : run.terminal) >= 1.5)
            break;
    }
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_GE(SlowPhaseSeconds(outputToFile ? run.file : run.terminal), 1.5)
        << "no phase lasted long enough to show the line";
    const std::string plain = PlainOutput(size);
    EXPECT_TRUE(run.stops.empty()) << StopsTold(run.stops);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ProgressTexts(run.terminal), 0) << "drawn while the shell had the terminal";
    EXPECT_EQ(run.terminal.find("\x1b[J"), std::string::npos) << "erased the shell's rows";
    TerminalModel terminal;
    FeedWatchingRows(terminal, run.terminal);
    if (outputToFile) {
        EXPECT_EQ(MaskTimes(run.file), MaskTimes(plain));
        EXPECT_EQ(Screen(terminal), "") << run.terminal;
    } else {
        EXPECT_EQ(MaskTimes(Screen(terminal)), MaskTimes(Screen(Shown(plain, 80))));
    }
}

INSTANTIATE_TEST_SUITE_P(Output, StartedInTheBackground, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ResultsInAFile" : "ResultsOnTheTerminal";
                         });

// Started in the background and brought to the foreground (fg) as its phase starts: the line
// shows from then on, and the screen is the one of a run in the foreground, the shell's notice
// of the fg aside.
TEST(StartedInTheBackground, DrawsOnceBroughtToTheForeground)
{
    SKIP_UNDER_WINE("a Windows program has no process group for the terminal to leave behind");
    const PhaseSize size = SizeLasting(3000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.job = Job::kBackground;
    Step fg;
    fg.cue = "Start computing";
    fg.move = Move::kContinueInTheForeground;
    options.steps = {fg};
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_TRUE(run.stops.empty()) << StopsTold(run.stops);
    EXPECT_EQ(run.status, 0);
    EXPECT_GT(ProgressTexts(run.terminal.substr(run.stepAt[0])), 0) << "never drawn after fg";
    TerminalModel terminal;
    FeedWatchingRows(terminal, run.terminal);
    ExpectSameRows(ProgramRows(Screen(terminal)), RowsWithText(Screen(Shown(plain, 80))));
}

namespace {

// Whether the mid-phase Ctrl-Z came at its moment of the direct phase, the phase going on after
// it: the shell's notice of the stop shows before the phase's "Finish computing".
bool StoppedAtItsMoment(const TerminalRun& run, Moment moment)
{
    if (run.stepAt.size() <= kMidPhaseStep)
        return false;
    const std::size_t from = run.stepAt[kStartStep];
    const std::size_t at = run.stepAt[kMidPhaseStep];
    const std::size_t stopped = run.terminal.find("[1]+  Stopped", at);
    const std::size_t finished = run.terminal.find("Finish computing", from);
    const int before = ProgressTexts(run.terminal.substr(from, at - from));
    return stopped != std::string::npos && stopped < finished &&
           (moment == Moment::kBeforeTheLine ? before == 0 : before > 0);
}

// Whether the mid-phase step that took the terminal came at its moment, the phase's end after
// it: nothing is drawn from then on to tell so.
bool TakenAtItsMoment(const TerminalRun& run, Moment moment)
{
    if (run.stepAt.size() <= kMidPhaseStep)
        return false;
    const std::size_t from = run.stepAt[kStartStep];
    const std::size_t at = run.stepAt[kMidPhaseStep];
    const int before = ProgressTexts(run.terminal.substr(from, at - from));
    return run.terminal.find("Finish computing", at) != std::string::npos &&
           run.terminal.find("Finish computing", from) >= at &&
           (moment == Moment::kBeforeTheLine ? before == 0 : before > 0);
}

// Whether the line was drawn again after the step at index step and before the phase ended.
bool DrawnAfter(const TerminalRun& run, std::size_t step)
{
    if (run.stepAt.size() <= step)
        return false;
    const std::string after = run.terminal.substr(run.stepAt[step]);
    return ProgressTexts(after.substr(0, after.find("Finish computing"))) > 0;
}

// The row after the direct phase's "Start computing": where the line was drawn.
std::string RowAfterTheStart(const TerminalModel& terminal)
{
    const auto start = std::find(terminal.rows.begin(), terminal.rows.end(), "Start computing");
    return start == terminal.rows.end() || start + 1 == terminal.rows.end() ? ""
                                                                            : Seen(*(start + 1));
}

}  // namespace

// Ctrl-Z while the line shows, then fg, then a key and Enter typed while the phase runs on:
// before it stops the program erases its row and gives the terminal its modes back, so the
// shell's notice takes a clean row and a shell that keeps no modes of its own (dash) is left
// echoing; continued in the foreground it holds the echo again and redraws, so what is typed
// then is never echoed and is taken by the waits that follow. The phase's time stays the wall
// clock's, the stop included.
TEST(StoppedOnATerminal, GivesTheModesBackAndTakesThemAgainOnceContinued)
{
    SKIP_UNDER_WINE("a Windows console has no Ctrl-Z for a job");
    TerminalOptions options;
    options.job = Job::kForeground;
    options.idleMs = 10000;
    Step ctrlZ;
    ctrlZ.typed = "\x1a";
    Step fg, typed;
    fg.cue = "[1]+  Stopped";
    fg.move = Move::kContinueInTheForeground;
    typed.typed = "q\r";  // once the line shows again, the program stopped meanwhile
    typed.frozen = true;
    PhaseSize size{};
    const auto came = [](const TerminalRun& run, Moment moment) {
        return StoppedAtItsMoment(run, moment) && DrawnAfter(run, kMidPhaseStep + 1) &&
               run.stepAt.size() > kMidPhaseStep + 2 &&
               run.terminal.find("Finish computing", run.stepAt[kMidPhaseStep + 2]) !=
                   std::string::npos;
    };
    const TerminalRun run =
        RunAtTheMoment(Moment::kWhileTheLineShows, 5000, options, ctrlZ, {fg, typed}, size, came);
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_TRUE(came(run, Moment::kWhileTheLineShows)) << "the stop never came at its moment";
    EXPECT_EQ(run.stops, std::vector<int>{SIGTSTP}) << StopsTold(run.stops);
    EXPECT_EQ(run.echoingAtStops, std::vector<bool>{true}) << "stopped with the echo held";
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.echoing);
    TerminalModel terminal;
    FeedWatchingRows(terminal, run.terminal);
    for (const std::string& row : terminal.rows)
        EXPECT_EQ(ProgressTexts(row), 0) << row;
    EXPECT_EQ(RowAfterTheStart(terminal), "[1]+  Stopped                 dct_benchmark");
    const std::string expected =
        TypedScreen(PlainOutput(size), size, {"Push Enter for make Slow DCT"});
    ExpectSameRows(ProgramRows(Screen(terminal)), RowsWithText(Screen(Shown(expected, 80))));
}

// Started in the foreground, its answers typed, and sent to the background mid-phase: by
// Ctrl-Z and bg, before the line shows or while it does; or stopped by another process
// (SIGSTOP, which no program sees) and continued in the background, before the line shows.
// It is never stopped for touching the terminal's modes, neither for holding the echo nor for
// giving it back when the phase ends, and draws nothing while the shell has the terminal. Its
// read of the next wait in the background stops it (SIGTTIN, as it stops any such job); the
// shell then gives it the terminal back and continues it, and it runs to its end, its output
// whole, nothing of the line left on the row the shell's notice took.
namespace {

struct Moving {
    const char* name;
    Moment moment;
    bool byCtrlZ;  // else SIGSTOP, the terminal taken and the program continued there
};

}  // namespace

class MovedToTheBackground : public testing::TestWithParam<Moving> {};

TEST_P(MovedToTheBackground, IsNeverStoppedForTheTerminalsModes)
{
    SKIP_UNDER_WINE("a Windows program has no process group for the terminal to leave behind");
    const Moving c = GetParam();
    TerminalOptions options;
    options.job = Job::kForeground;
    options.idleMs = 10000;
    Step away, bg, fast, exit;
    if (c.byCtrlZ) {
        away.typed = "\x1a";
        bg.cue = "[1]+  Stopped";
        bg.move = Move::kContinueInTheBackground;
    } else {
        away.move = Move::kToBackground;
        away.frozen = true;
    }
    fast.cue = "Push Enter for make Fast DCT";
    fast.typed = "\r";
    exit.cue = "Push Enter for Exit";
    exit.typed = "\r";
    std::vector<Step> after = {fast, exit};
    if (c.byCtrlZ)
        after.insert(after.begin(), bg);
    PhaseSize size{};
    const TerminalRun run = RunAtTheMoment(c.moment, 3000, options, away, after, size,
                                           c.byCtrlZ ? StoppedAtItsMoment : TakenAtItsMoment);
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_TRUE((c.byCtrlZ ? StoppedAtItsMoment : TakenAtItsMoment)(run, c.moment))
        << "the terminal was never taken at its moment";
    const std::size_t inTheBackground = kMidPhaseStep + (c.byCtrlZ ? 1 : 0);
    ASSERT_GT(run.stepAt.size(), inTheBackground);
    EXPECT_FALSE(DrawnAfter(run, inTheBackground)) << "drawn while the shell had the terminal";
    const std::vector<int> stops =
        c.byCtrlZ ? std::vector<int>{SIGTSTP, SIGTTIN} : std::vector<int>{SIGTTIN};
    EXPECT_EQ(run.stops, stops) << StopsTold(run.stops);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    const std::string expected = TypedScreen(PlainOutput(size), size, {});
    TerminalModel terminal;
    FeedWatchingRows(terminal, run.terminal);
    if (c.byCtrlZ) {
        EXPECT_EQ(RowAfterTheStart(terminal), "[1]+  Stopped                 dct_benchmark");
    }
    ExpectSameRows(ProgramRows(Screen(terminal)), RowsWithText(Screen(Shown(expected, 80))));
}

const Moving kMovings[] = {
    {"BeforeTheLineShows", Moment::kBeforeTheLine, true},
    {"WhileTheLineShows", Moment::kWhileTheLineShows, true},
    {"StoppedAndContinuedThereBeforeTheLineShows", Moment::kBeforeTheLine, false},
};

INSTANTIATE_TEST_SUITE_P(Moments, MovedToTheBackground, testing::ValuesIn(kMovings),
                         CaseName<Moving>);

// Ctrl-C before the line has shown, when the terminal has echoed "^C" at the start of the row
// below "Start computing": the row then starts with the phase's summary, the "^C" blanked, and
// holds nothing else.
TEST(InterruptedOnATerminal, BeforeTheLineShowsStartsTheRowWithItsSummary)
{
    SKIP_UNDER_WINE(
        "the \"^C\" is the terminal's echo, which Wine's console turns off to read the keys "
        "itself");
    TerminalOptions options;
    options.columns = 120;  // the whole summary on the row
    Step interrupt = Sending(SIGINT, "Start computing");
    interrupt.delayMs = 300;
    options.steps = {interrupt};
    const PhaseSize size = SizeLasting(3000);
    const auto early = [](const TerminalRun& run) {
        return run.stepAt.size() == 1 && ProgressTexts(run.terminal.substr(0, run.stepAt[0])) == 0;
    };
    TerminalRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = RunOnTerminal(Answers(size.N, size.repeats), options);
        if (run.noTerminal || !run.problem.empty() || early(run))
            break;
    }
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_TRUE(early(run)) << "the Ctrl-C came only once the line showed";
    ExpectEndedBy(run, SIGINT);
    TerminalModel terminal;
    terminal.columns = options.columns;
    Feed(terminal, run.terminal);
    const auto start = std::find(terminal.rows.begin(), terminal.rows.end(), "Start computing");
    ASSERT_NE(start, terminal.rows.end());
    ASSERT_NE(start + 1, terminal.rows.end()) << "no row below \"Start computing\"";
    const std::string row = Seen(*(start + 1));
    const std::string told = "dct_benchmark: Slow DCT interrupted after ";
    EXPECT_EQ(row.substr(0, told.size()), told) << "the row reads \"" << row << "\"";
    EXPECT_EQ(row, SummaryLine(run.terminal, "\r\n"));
    ExpectSummary(ReadSummary(row), size.repeats, 0);
    for (const std::string& shown : terminal.rows)
        EXPECT_EQ(shown.find("^C"), std::string::npos) << shown;
}

#else

TEST(ProgressOnATerminal, NeedsAPseudoTerminal)
{
    GTEST_SKIP() << "the runs on a terminal use POSIX pseudo-terminals";
}

#endif
