// The dialogue run in memory: what reaches the output before each read, what it holds, the
// time it prints, how it stops at a failed read or write, and how it draws its progress line.
#include "driver/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/progress.h"
#include "program_text.h"
#include "slow_dct_call.h"
#include "terminal_model.h"

#if defined(__GLIBC__)

namespace {

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// The terminal's width as the progress line last read it.
int lastColumns = kUnknownColumns;

// The width of the terminal the in-memory line is drawn on: a memory stream tells none.
int EightyColumns(std::FILE*)
{
    lastColumns = 80;
    return lastColumns;
}

// Where a stream's writes go: its own text, and the screen it shares with other streams.
struct Sink {
    std::string text;
    std::string* screen = nullptr;
    int writes = 0;
    int failingWrite = 0;      // the write (counted from 1) that fails with ENOSPC; 0 for none
    bool staysFailed = false;  // and every write after it, as a terminal that has gone
    std::vector<std::pair<std::string, int>>* pieces = nullptr;  // each write, and lastColumns
};

ssize_t WriteToSink(void* cookie, const char* buffer, std::size_t size)
{
    Sink& sink = *static_cast<Sink*>(cookie);
    ++sink.writes;
    if (sink.failingWrite != 0 && (sink.writes == sink.failingWrite ||
                                   (sink.staysFailed && sink.writes > sink.failingWrite))) {
        errno = ENOSPC;
        return -1;
    }
    sink.text.append(buffer, size);
    if (sink.pieces != nullptr)
        sink.pieces->emplace_back(std::string(buffer, size), lastColumns);
    if (sink.screen != nullptr)
        sink.screen->append(buffer, size);
    return static_cast<ssize_t>(size);
}

std::FILE* StreamTo(Sink& sink, int mode)
{
    std::FILE* stream = fopencookie(&sink, "w", {nullptr, WriteToSink, nullptr, nullptr});
    std::setvbuf(stream, nullptr, mode, 1 << 16);
    return stream;
}

// Input handed over one byte per read, noting each time what output had reached the console.
struct Console {
    std::string input;
    std::size_t next = 0;
    std::size_t failingRead = kNever;  // the read (counted from 0) that fails with EIO
    const Sink* output = nullptr;
    std::vector<std::string> seenAtReads;
};

ssize_t ReadOneByte(void* cookie, char* buffer, std::size_t)
{
    Console& console = *static_cast<Console*>(cookie);
    if (console.seenAtReads.empty() || console.seenAtReads.back() != console.output->text)
        console.seenAtReads.push_back(console.output->text);
    if (console.next == console.failingRead) {
        errno = EIO;
        return -1;
    }
    if (console.next == console.input.size())
        return 0;
    buffer[0] = console.input[console.next++];
    return 1;
}

// The dialogue's clock: each reading gives the next of ticks (the last one again once they
// run out), and notes what output had reached the console then.
std::vector<std::uint32_t> ticks;
std::size_t tickReadings = 0;
const Sink* watchedOutput = nullptr;
std::vector<std::string> seenAtTicks;

std::uint32_t FakeTick()
{
    seenAtTicks.push_back(watchedOutput->text);
    const std::size_t at = tickReadings++;
    return ticks.empty() ? 0 : ticks[std::min(at, ticks.size() - 1)];
}

struct Faults {
    std::size_t failingRead = kNever;
    int failingWrite = 0;
    int failingProgressWrite = 0;  // of the progress line, counted from 1
};

struct InMemoryRun {
    int status = -1;
    std::string output;
    std::string errors;
    std::string progress;
    std::string screen;  // output and progress line in the order they were written
    std::vector<std::string> seenAtReads;
    std::vector<std::string> seenAtTicks;
    std::vector<std::pair<std::string, int>> progressWrites;  // each, with the width it met
    std::size_t bytesRead = 0;
    int outputWrites = 0;
    std::size_t tickReadings = 0;
};

// One dialogue over a one-byte-at-a-time input and an output fully buffered as standard
// output is; the progress line, when asked for, goes to an unbuffered stream as standard
// error is, drawn from the start of each phase.
InMemoryRun RunInMemory(const std::string& input, DialogueMemory& memory,
                        const Faults& faults = Faults(), bool progress = false,
                        int (*columns)(std::FILE*) = EightyColumns)
{
    InMemoryRun run;
    Sink output;
    Sink errors;
    Sink line;
    output.screen = &run.screen;
    line.screen = &run.screen;
    line.pieces = &run.progressWrites;
    line.failingWrite = faults.failingProgressWrite;
    line.staysFailed = true;
    output.failingWrite = faults.failingWrite;
    Console console;
    console.input = input;
    console.failingRead = faults.failingRead;
    console.output = &output;

    std::FILE* in = fopencookie(&console, "r", {ReadOneByte, nullptr, nullptr, nullptr});
    std::FILE* out = StreamTo(output, _IOFBF);
    DialogueSetting setting;
    setting.tick = FakeTick;
    setting.errors = StreamTo(errors, _IONBF);
    setting.progress = progress ? StreamTo(line, _IONBF) : nullptr;
    setting.progressDelayMs = 0;
    setting.progressColumns = columns;
    tickReadings = 0;
    watchedOutput = &output;
    seenAtTicks.clear();

    run.status = RunDialogue(in, out, memory, setting);
    run.outputWrites = output.writes;
    run.tickReadings = tickReadings;
    output.failingWrite = 0;  // closing flushes what is left
    std::fclose(in);
    std::fclose(out);
    std::fclose(setting.errors);
    if (setting.progress != nullptr)
        std::fclose(setting.progress);
    run.output = output.text;
    run.errors = errors.text;
    run.progress = line.text;
    run.seenAtReads = console.seenAtReads;
    run.seenAtTicks = seenAtTicks;
    run.bytesRead = console.next;
    return run;
}

InMemoryRun RunFresh(const std::string& input, const Faults& faults = Faults(),
                     bool progress = false, int (*columns)(std::FILE*) = EightyColumns)
{
    DialogueMemory memory;
    const InMemoryRun run = RunInMemory(input, memory, faults, progress, columns);
    ReleaseDialogueMemory(memory);
    return run;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a terminal wide enough for every line shows for text, "\n" ending each line.
std::string Render(const std::string& text)
{
    TerminalModel terminal;
    terminal.columns = 1 << 16;
    std::string bytes;
    for (const char c : text)
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Feed(terminal, bytes);
    EXPECT_EQ(terminal.unknown, "");
    return Screen(terminal);
}

// Runs one dialogue into memory, which every test starts empty.
class DialogueInMemory : public testing::Test {
protected:
    InMemoryRun Run(const std::string& input) { return RunInMemory(input, memory); }

    void TearDown() override { ReleaseDialogueMemory(memory); }

    DialogueMemory memory;
};

const std::string kRunOfTwo = "2\n1\n\n\n\n";

}  // namespace

// A prompt that is still in the output buffer while the program waits would leave the person
// at the console looking at nothing.
TEST_F(DialogueInMemory, FlushesEachPromptBeforeItReadsOrWaits)
{
    const InMemoryRun run = Run(kRunOfTwo);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const char* prompts[] = {
        "Length of Array:",
        "Number of repeats (from 5000 to 500000):",
        "Push Enter for make Slow DCT\n",
        "Push Enter for make Fast DCT\n",
        "Push Enter for Exit\n",
    };
    ASSERT_EQ(run.seenAtReads.size(), std::size(prompts));
    for (std::size_t i = 0; i < std::size(prompts); ++i)
        EXPECT_TRUE(EndsWith(run.seenAtReads[i], prompts[i])) << run.seenAtReads[i];
}

// However long a phase computes, "Start computing" is on the screen while it does.
TEST_F(DialogueInMemory, ShowsStartComputingBeforeTheClockStarts)
{
    const InMemoryRun run = Run(kRunOfTwo);
    ASSERT_EQ(run.seenAtTicks.size(), 4u);
    EXPECT_TRUE(EndsWith(run.seenAtTicks[0], "Slow DCT\nStart computing\n")) << run.seenAtTicks[0];
    EXPECT_TRUE(EndsWith(run.seenAtTicks[2], "Fast DCT\nStart computing\n")) << run.seenAtTicks[2];
}

// One fixture for each input, so every run starts with empty memory.
class ClosingInMemory : public DialogueInMemory, public testing::WithParamInterface<const char*> {};

TEST_P(ClosingInMemory, FlushesTheClosingPromptBeforeItsWait)
{
    const InMemoryRun run = Run(GetParam());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(EndsWith(run.seenAtReads.back(), "\n\nPush Enter for Exit\n"));
}

INSTANTIATE_TEST_SUITE_P(RejectedAnswers, ClosingInMemory,
                         testing::Values("abc\n\n", "3\n\n", "4\nx\n\n"));

// The arrays are acquired only once both answers are accepted, and then held.
class AcquiringInMemory : public DialogueInMemory,
                          public testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(AcquiringInMemory, AcquiresTheArraysOnlyForAnAcceptedLengthAndCount)
{
    const auto [input, arrays] = GetParam();
    EXPECT_EQ(Run(input).status, 0);
    EXPECT_NE(memory.LineBuffer, nullptr);
    EXPECT_EQ(memory.LinearArray != nullptr, arrays);
    EXPECT_EQ(memory.SlowArray != nullptr, arrays);
    EXPECT_EQ(memory.FastArray != nullptr, arrays);
}

INSTANTIATE_TEST_SUITE_P(Answers, AcquiringInMemory,
                         testing::Values(std::pair{"", false}, std::pair{"x\n", false},
                                         std::pair{"6\n", false}, std::pair{"8\n-1\n", false},
                                         std::pair{"8\n\n", true},
                                         std::pair{"2\n3\n\n\n\n", true}));

// The ramp stays as the input; each work array holds its own transform's last result.
TEST_F(DialogueInMemory, LeavesTheRampAndEachMethodsCoefficients)
{
    EXPECT_EQ(Run("4\n3\n\n\n\n").status, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(memory.LinearArray[i], i);
    EXPECT_EQ(memory.SlowArray[0], 1.5);
    EXPECT_EQ(memory.FastArray[0], 1.5);
    EXPECT_NE(memory.SlowArray[2], 0.0);  // the direct sum's rounding residue
    EXPECT_EQ(memory.FastArray[2], 0.0);
}

// What is printed is the stored float, widened: 16 ms is 0.016000001 s, not 0.016 s.
TEST_F(DialogueInMemory, PrintsEachPhasesTimeAsItsStoredFloat)
{
    const struct {
        std::vector<std::uint32_t> readings;  // start and end of each phase
        const char* slow;
        const char* fast;
    } cases[] = {
        {{1000, 1016, 7, 7}, "0.016000001", "0"},
        {{0xFFFFFFF0u, 0x10, 0, 1000}, "0.032000002", "1"},  // the counter wraps
        {{5, 5, 5, 16005}, "0", "16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slow);
        ticks = c.readings;
        const InMemoryRun run = RunFresh(kRunOfTwo);
        ticks.clear();
        const std::string slow = std::string("Time of computing: ") + c.slow + " s.\n";
        const std::string fast = std::string("Time of computing: ") + c.fast + " s.\n";
        const std::size_t at = run.output.find(slow);
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(fast, at + slow.size()), std::string::npos) << run.output;
        EXPECT_EQ(run.tickReadings, 4u);
    }
}

// At the first write that fails the dialogue stops: no more reading, computing or writing.
// Each run flushes its output seven times: before the two answers, the three waits and each
// phase's computing.
TEST(RunDialogue, StopsAtTheFirstFailedWrite)
{
    const struct {
        const char* input;
        int failingWrite;
        std::size_t bytesRead;     // of the input, when it stopped
        std::size_t tickReadings;  // two for each phase that ran
    } cases[] = {
        {kRunOfTwo.c_str(), 1, 0, 0},  // the length prompt
        {kRunOfTwo.c_str(), 2, 2, 0},  // the repeat prompt
        {kRunOfTwo.c_str(), 3, 4, 0},  // the ramp and the first wait's prompt
        {kRunOfTwo.c_str(), 4, 5, 0},  // "Start computing": the phase must not run
        {kRunOfTwo.c_str(), 5, 5, 2},  // the first result: the second phase must not run
        {kRunOfTwo.c_str(), 6, 6, 2},
        {kRunOfTwo.c_str(), 7, 6, 4},   // the exit prompt
        {"x\n\n", 2, 2, 0},             // a closing prompt
        {"16384\n1\n\n\n\n", 3, 8, 0},  // the buffer filling in the middle of the ramp
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input).substr(0, 6) + ", write " +
                     std::to_string(c.failingWrite));
        Faults faults;
        faults.failingWrite = c.failingWrite;
        const InMemoryRun run = RunFresh(c.input, faults);
        EXPECT_EQ(run.status, kStreamFailureStatus);
        EXPECT_EQ(run.errors, Reported("cannot write the output", ENOSPC));
        EXPECT_EQ(run.outputWrites, c.failingWrite) << "it wrote on after the failure";
        EXPECT_EQ(run.bytesRead, c.bytesRead);
        EXPECT_EQ(run.tickReadings, c.tickReadings);
    }
}

// A read error is no answer and no key: reported, nothing more written, and nothing computed.
TEST(RunDialogue, StopsAtAReadErrorAndMakesNoAnswerOfIt)
{
    const struct {
        const char* input;
        std::size_t failingRead;
        const char* shownLast;  // where the output stops
        std::size_t tickReadings;
    } cases[] = {
        {kRunOfTwo.c_str(), 0, "Length of Array:", 0},
        {kRunOfTwo.c_str(), 1, "Length of Array:", 0},  // after "2": no answer 2
        {kRunOfTwo.c_str(), 3, "Number of repeats (from 5000 to 500000):", 0},
        {kRunOfTwo.c_str(), 4, "Push Enter for make Slow DCT\n", 0},
        {kRunOfTwo.c_str(), 5, "Push Enter for make Fast DCT\n", 2},
        {kRunOfTwo.c_str(), 6, "Push Enter for Exit\n", 4},
        {"x\n\n", 2, "Was input symbols\n\nPush Enter for Exit\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input).substr(0, 4) + ", read " + std::to_string(c.failingRead));
        Faults faults;
        faults.failingRead = c.failingRead;
        const InMemoryRun run = RunFresh(c.input, faults);
        EXPECT_EQ(run.status, kStreamFailureStatus);
        EXPECT_EQ(run.errors, Reported("cannot read the input", EIO));
        EXPECT_TRUE(EndsWith(run.output, c.shownLast)) << run.output;
        EXPECT_EQ(run.tickReadings, c.tickReadings);
    }
}

// The progress line goes to its own stream, never to the output, and is erased before the
// results come, so the screen ends exactly as it would without it.
TEST(RunDialogue, DrawsTheProgressLineBesideTheOutputAndErasesIt)
{
    const struct {
        const char* input;
        int drawn;  // 1: a phase runs long enough to be drawn; 0: none can be; -1: either
    } cases[] = {
        {"1024\n20\n\n\n\n", 1},  // the direct sum: milliseconds a repeat
        {"1024\n\n\n\n\n", 0},    // no repeats, no line; the ramp is printed as it is
        {"4\n3\n\n\n\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const InMemoryRun plain = RunFresh(c.input);
        const InMemoryRun drawn = RunFresh(c.input, Faults(), true);
        EXPECT_EQ(drawn.status, 0);
        EXPECT_EQ(drawn.output, plain.output);
        EXPECT_EQ(Render(drawn.screen), Render(plain.output));
        EXPECT_EQ(drawn.errors, "");
        if (c.drawn == 1) {
            EXPECT_NE(drawn.progress.find("\rSlow DCT "), std::string::npos) << drawn.progress;
            EXPECT_NE(drawn.progress.find("/20, "), std::string::npos) << drawn.progress;
        }
        if (c.drawn == 0) {
            EXPECT_EQ(drawn.progress, "");
        }
    }
}

namespace {

// Answers for a run whose direct phase takes about ms here: a length whose call takes under
// 20 ms (an emulator runs the transform many times slower), and as many repeats as fill the
// time, from a call timed in this process.
std::string InputLasting(double ms)
{
    std::int32_t N = 1024;
    double callMs = 0;
    for (;; N /= 2) {
        callMs = SlowCallMs(N);
        if (callMs < 20 || N <= 64)
            break;
    }
    const double repeats = std::min(std::max(ms / std::max(callMs, 0.01), 3.0), 2000.0);
    return std::to_string(N) + "\n" + std::to_string(static_cast<int>(repeats)) + "\n\n\n\n";
}

// Each redraw reads the width once.
int redraws = 0;

int CountedColumns(std::FILE* stream)
{
    ++redraws;
    return EightyColumns(stream);
}

}  // namespace

// The line is a help: a write of it that fails stops the drawing, in that phase and the next,
// and the run goes on to its end as if it had never been drawn.
TEST(RunDialogue, StopsDrawingAtAFailedWriteOfTheLineAndRunsOn)
{
    const std::string input = InputLasting(1000);
    const InMemoryRun plain = RunFresh(input);
    Faults faults;
    faults.failingProgressWrite = 1;
    redraws = 0;
    const InMemoryRun run = RunFresh(input, faults, true, CountedColumns);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, plain.output);
    EXPECT_EQ(redraws, 1) << "it drew on after the failed write";
}

namespace {

// A terminal that a person keeps resizing: each reading of its width gives the next of these.
const int kResizedWidths[] = {120, 40, 20, 30, 12, 60, 25, 33};
std::size_t widthReadings = 0;

int ResizedColumns(std::FILE*)
{
    lastColumns = kResizedWidths[widthReadings++ % std::size(kResizedWidths)];
    return lastColumns;
}

// The text a redraw leaves on the row: what follows its first "\r" up to the erase, or
// without one what follows its last "\r", blanks aside.
std::string TextOfRedraw(const std::string& bytes)
{
    const std::size_t erase = bytes.find(kEraseBelow);
    if (*kEraseBelow != '\0' && erase != std::string::npos)
        return bytes.substr(1, erase - 1);
    return Seen(bytes.substr(bytes.rfind('\r') + 1));
}

}  // namespace

// Each redraw reads the width afresh and fits the row it finds: however its text's length and
// the width change, the row then holds exactly that text, nothing of an older one, never
// wrapping, with the cursor at the row's start after an erase, else right after the text, and
// room left for an echoed "^C".
TEST(RunDialogue, FitsEachRedrawToTheWidthItReadsAndLeavesNothingBehind)
{
    widthReadings = 0;
    const InMemoryRun run = RunFresh(InputLasting(1500), Faults(), true, ResizedColumns);
    EXPECT_EQ(run.status, 0);
    ASSERT_GE(run.progressWrites.size(), 3u) << "too few redraws to see anything";
    TerminalModel terminal;
    std::size_t texts = 0;
    std::string phase;  // the phase whose line the row holds
    for (const auto& [bytes, columns] : run.progressWrites) {
        SCOPED_TRACE(std::to_string(columns) + " columns: " + bytes);
        const std::string text = TextOfRedraw(bytes);
        // Each phase draws on a row of its own: its coefficients follow on the row the line
        // leaves. (A row that a narrower terminal cut may keep one character of an older text
        // in its last column, which is never written and so not looked at.)
        const std::string textPhase = text.substr(0, text.find(" DCT"));
        if (!text.empty() && textPhase != phase) {
            if (!phase.empty())
                terminal = TerminalModel();
            phase = textPhase;
        }
        Resize(terminal, columns);
        Feed(terminal, bytes);
        texts += !text.empty();
        EXPECT_EQ(terminal.wraps, 0);
        ASSERT_EQ(terminal.rows.size(), 1u);
        EXPECT_EQ(WrittenRow(terminal), text);
        EXPECT_EQ(terminal.column, *kEraseBelow != '\0' ? 0 : static_cast<int>(text.size()));
        EXPECT_LE(static_cast<int>(text.size()), columns - kFreeColumns);
        EXPECT_LE(ProgressTexts(terminal.rows[0]), 1);
    }
    EXPECT_GT(texts, 0u);
    EXPECT_EQ(WrittenRow(terminal), "") << "the last write must leave the row blank";
}

#else

TEST(DialogueInMemory, NeedsMemoryStreams)
{
    GTEST_SKIP() << "the in-memory dialogue runs on glibc's fopencookie";
}

#endif
