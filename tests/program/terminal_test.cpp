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
#include <ostream>
#include <string>
#include <vector>

#include "terminal_session.h"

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
    ExpectSameRows(rows, expectedRows);
}

namespace {

// When a key is typed, or the terminal taken away, in a run whose steps are the two answers,
// the Enter that starts the direct phase and then the step in question.
enum class Moment { kBeforeTheLine, kWhileTheLineShows, kAsTheCoefficientsPrint };

void PrintTo(Moment moment, std::ostream* out)
{
    *out << (moment == Moment::kBeforeTheLine       ? "before the line shows"
             : moment == Moment::kWhileTheLineShows ? "while the line shows"
                                                    : "as the coefficients print");
}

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

// Whether the phase ended before the mid-phase step's cue showed (a busy machine timed the
// calls slower than they then ran, and the line never came): the run then waited at the next
// prompt for a step that was never taken.
bool EndedBeforeItsMoment(const TerminalRun& run)
{
    return run.stepAt.size() == kMidPhaseStep &&
           run.terminal.find("Finish computing", run.stepAt[kStartStep]) != std::string::npos;
}

// Runs a typed session whose direct phase is sized to last ms, what the mid-phase step does
// (its typing or its move) at its moment, the steps after it then; each try that missed the
// moment repeats four times as often, at most three tries. Gives the size of the last try.
TerminalRun RunAtTheMoment(Moment moment, double ms, TerminalOptions options, const Step& does,
                           const std::vector<Step>& after, PhaseSize& size)
{
    size = SizeLasting(ms);
    Step midPhase = ActingAt(moment, size.N);
    midPhase.typed = does.typed;
    midPhase.move = does.move;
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
        if (run.noTerminal || (!run.problem.empty() && !EndedBeforeItsMoment(run)) ||
            CameAtItsMoment(run, moment))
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

void PrintTo(const EnterTyped& c, std::ostream* out)
{
    *out << c.name;
}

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
                         [](const testing::TestParamInfo<EnterTyped>& info) {
                             return std::string(info.param.name);
                         });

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

// Started in the background, as "prog < answers &" starts it, its answers in a file and its
// output on the terminal or in a file: the program, drawing its line, is never stopped for
// touching the terminal's modes (a background process that sets them gets SIGTTOU, which
// stops it), and ends as in the foreground.
class StartedInTheBackground : public testing::TestWithParam<bool> {};

TEST_P(StartedInTheBackground, RunsToItsEndUnstopped)
{
    SKIP_UNDER_WINE("a Windows program has no process group for the terminal to leave behind");
    const bool outputToFile = GetParam();
    const PhaseSize size = SizeLasting(2000);
    const std::string plain = PlainOutput(size);
    TerminalOptions options;
    options.job = Job::kBackground;
    options.outputToFile = outputToFile;
    const TerminalRun run = RunUntilShown(size, options);
    SKIP_WITHOUT_TERMINAL(run);
    EXPECT_TRUE(run.stops.empty()) << StopsTold(run.stops);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    TerminalModel terminal;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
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

// Started in the foreground, its answers typed, and sent to the background mid-phase as a
// job-control shell does on Ctrl-Z and bg (here without the stop: the terminal given to
// another group): it is never stopped for touching the terminal's modes, neither for holding
// the echo when the line first shows nor for giving it back when the phase ends. Its read of
// the next wait in the background stops it (SIGTTIN, as it stops any such job); the shell then
// gives it the terminal back and continues it, and it runs to its end, its output whole.
class MovedToTheBackground : public testing::TestWithParam<Moment> {};

TEST_P(MovedToTheBackground, IsNeverStoppedForTheTerminalsModes)
{
    SKIP_UNDER_WINE("a Windows program has no process group for the terminal to leave behind");
    const Moment moment = GetParam();
    TerminalOptions options;
    options.job = Job::kForeground;
    options.idleMs = 10000;
    Step away;
    away.move = Move::kToBackground;
    Step fast, exit;
    fast.cue = "Push Enter for make Fast DCT";
    fast.typed = "\r";
    exit.cue = "Push Enter for Exit";
    exit.typed = "\r";
    PhaseSize size{};
    const TerminalRun run = RunAtTheMoment(moment, 3000, options, away, {fast, exit}, size);
    SKIP_WITHOUT_TERMINAL(run);
    ASSERT_TRUE(CameAtItsMoment(run, moment)) << "the terminal was never taken at its moment";
    for (const int stop : run.stops)
        EXPECT_EQ(stop, SIGTTIN) << StopsTold(run.stops);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    const std::string expected = TypedScreen(PlainOutput(size), size, {});
    TerminalModel terminal;
    EXPECT_GT(FeedWatchingRows(terminal, run.terminal), 0) << "the line was never drawn";
    const std::vector<std::string> rows = RowsWithText(Screen(terminal));
    const std::vector<std::string> expectedRows = RowsWithText(Screen(Shown(expected, 80)));
    ExpectSameRows(rows, expectedRows);
}

// Sent to the background before the line shows, or once it shows and the echo is held: the
// program gives the modes back only while its group has the terminal, else the shell has them.
INSTANTIATE_TEST_SUITE_P(Moments, MovedToTheBackground,
                         testing::Values(Moment::kBeforeTheLine, Moment::kWhileTheLineShows),
                         [](const testing::TestParamInfo<Moment>& info) {
                             return std::string(info.param == Moment::kBeforeTheLine
                                                    ? "BeforeTheLineShows"
                                                    : "WhileTheLineShows");
                         });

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
