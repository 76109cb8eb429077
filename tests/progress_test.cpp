// The progress line's parts: the estimate of a call's time and of the time left, the line's
// text, an interrupted phase's summary, and the bytes of each redraw as a terminal shows them.
#include "driver/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/platform/clock.h"
#include "terminal_model.h"

namespace {

std::vector<std::int32_t> sizesCalled;
double lastCallMs = 0;  // how long the last call really slept, which a busy machine stretches

// Takes M milliseconds or more for M values, and spoils them.
void SleepingTransform(double* values, std::int32_t M)
{
    sizesCalled.push_back(M);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(M));
    lastCallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (std::int32_t i = 0; i < M; ++i)
        values[i] = -1.0;
}

double LinearGrowth(double N)
{
    return N;
}

}  // namespace

// A single call may be far too long to wait for: its length comes from a smaller one, scaled.
// The sleeps last as long as the machine lets them, so the estimate is checked against the
// time the last call really took, scaled, and the time the whole estimate took, scaled.
TEST(EstimateMsPerCall, ScalesUpTheFirstSmallerCallLongEnoughToTime)
{
    const struct {
        std::int32_t N;
        std::vector<std::int32_t> sizes;  // at most; a slow machine may stop sooner
        double atLeastMs;                 // a sleep is never shorter than asked
    } cases[] = {
        {4096, {1, 2, 4, 8, 16, 32}, 4096},
        {16, {1, 2, 4, 8}, 16},  // no call long enough: the largest, N / 2
        {2, {1}, 2},
    };
    using Clock = std::chrono::steady_clock;
    for (const auto& c : cases) {
        SCOPED_TRACE("N = " + std::to_string(c.N));
        std::vector<double> LinearArray(c.N);
        for (std::int32_t i = 0; i < c.N; ++i)
            LinearArray[i] = i;
        std::vector<double> W = LinearArray;
        sizesCalled.clear();
        const Clock::time_point t0 = Clock::now();
        const double ms =
            EstimateMsPerCall(SleepingTransform, LinearGrowth, W.data(), LinearArray.data(), c.N);
        const double wholeMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ASSERT_FALSE(sizesCalled.empty());
        const double scale = static_cast<double>(c.N) / sizesCalled.back();
        EXPECT_GE(ms, c.atLeastMs);
        EXPECT_GE(ms, scale * lastCallMs) << "the last call's time, scaled by the growth";
        EXPECT_LE(ms, scale * wholeMs) << "no more than any of the time it took, scaled";
        ASSERT_LE(sizesCalled.size(), c.sizes.size());
        for (std::size_t i = 0; i < sizesCalled.size(); ++i)
            EXPECT_EQ(sizesCalled[i], c.sizes[i]);
        EXPECT_EQ(W, LinearArray) << "the ramp must be left in the work array";
    }
}

TEST(EstimateLeftMs, TrustsTheEstimateAsFarAsTheRepeatsSeenAllow)
{
    const struct {
        const char* name;
        std::int32_t done;
        std::int32_t repeats;
        double elapsedMs;
        double doneMs;  // when the last finished repeat was seen
        double msPerCall;
        double leftMs;
    } cases[] = {
        {"inside one long call", 0, 1, 400, 0, 1000, 600},
        {"a call longer than estimated", 0, 1, 1500, 0, 1000, 0},
        {"the second call, the first overdue", 0, 2, 1500, 0, 1000, 1500},
        {"repeats faster than estimated", 10, 20, 100, 100, 1000, 100},
        {"repeats slower than estimated", 10, 21, 1100, 1000, 1, 1000},
        {"no estimate", 4, 8, 100, 80, 0, 60},
        {"no estimate and no repeat finished", 0, 8, 100, 0, 0, -1},
        {"all done", 8, 8, 100, 100, 5, 0},
        // Measured repeats outweigh the estimate made before them.
        {"the first of two measured, the second half done", 1, 2, 22500, 15000, 4000, 7500},
        {"the last call past its measured time", 1, 2, 31000, 15000, 4000, 0},
        {"a call past its time, two more after it", 2, 5, 3500, 2000, 100, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(EstimateLeftMs(c.done, c.repeats, c.elapsedMs, c.doneMs, c.msPerCall), c.leftMs,
                    1e-9 * (1 + std::abs(c.leftMs)));
    }
}

TEST(ProgressText, NamesThePhaseTheRepeatsAndBothTimes)
{
    const struct {
        std::int32_t done;
        std::int32_t repeats;
        double elapsedMs;
        double leftMs;
        const char* text;
    } cases[] = {
        {1200, 5000, 12000, 38000, "Slow DCT 1200/5000, 12 s, about 38 s left"},
        {0, 1, 999, 37001, "Slow DCT 0/1, 0 s, about 38 s left"},  // what is left, rounded up
        {0, 1, 185000, 7260000, "Slow DCT 0/1, 3 min 05 s, about 2 h 01 min left"},
        {7, 9, 59999, 0, "Slow DCT 7/9, 59 s, finishing"},  // the last call past its time
        {7, 9, 59999, 1, "Slow DCT 7/9, 59 s, about 1 s left"},
        {7, 9, 1000, -1, "Slow DCT 7/9, 1 s"},  // nothing known of what is left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char text[128];
        EXPECT_TRUE(ProgressText("Slow DCT", c.done, c.repeats, c.elapsedMs, c.leftMs, 1000, text,
                                 sizeof text));
        EXPECT_EQ(std::string(text), c.text);
    }
}

// However large the numbers, the line fits one row of a standard terminal, where "\r" can
// take it back; a buffer too small for it gets an empty text.
TEST(ProgressText, FitsOneTerminalRowAndNeverItsBuffer)
{
    char text[128];
    const double longestElapsedMs = 4294967295.0;  // the millisecond counter's whole range
    const double hourEachMs = 3.6e6 * 2147483647;
    ASSERT_TRUE(ProgressText("Slow DCT", 2147483647, 2147483647, longestElapsedMs, hourEachMs, 1000,
                             text, sizeof text));
    EXPECT_LT(std::strlen(text), 80u) << text;

    char small[16 + 8];
    std::memset(small, '#', sizeof small);
    EXPECT_FALSE(ProgressText("Slow DCT", 1200, 5000, 12000, 38000, 1000, small, 16));
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(std::string(small + 16, 8), std::string(8, '#'));
}

// The text gives up the estimate first, then the time gone; the count alone is the least it
// shows, and below that nothing.
TEST(ProgressText, KeepsTheFullestFormThatFitsTheRoom)
{
    const struct {
        int room;
        double leftMs;
        const char* text;
    } cases[] = {
        {1000, 38000, "Slow DCT 1200/5000, 12 s, about 38 s left"},
        {41, 38000, "Slow DCT 1200/5000, 12 s, about 38 s left"},
        {40, 38000, "Slow DCT 1200/5000, 12 s"},
        {24, 38000, "Slow DCT 1200/5000, 12 s"},
        {23, 38000, "Slow DCT 1200/5000"},
        {18, 38000, "Slow DCT 1200/5000"},
        {17, 38000, ""},
        {0, 38000, ""},
        {-2, 38000, ""},
        {35, 0, "Slow DCT 1200/5000, 12 s, finishing"},
        {34, 0, "Slow DCT 1200/5000, 12 s"},
        {1000, -1, "Slow DCT 1200/5000, 12 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " columns");
        char text[128];
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(ProgressText("Slow DCT", 1200, 5000, 12000, c.leftMs, c.room, text, sizeof text),
                  *c.text != '\0');
        EXPECT_EQ(std::string(text), c.text);
    }
}

// An interrupted phase says how far it got and what a call took, in three digits of the unit
// that suits it; before any repeat has finished, or when none could be timed, no time a call.
TEST(InterruptionText, TellsTheRepeatsDoneTheTimeSoFarAndTheTimeACall)
{
    const struct {
        const char* phase;
        std::int32_t done;
        double elapsedMs;
        double perCallMs;
        const char* told;  // after "dct_benchmark: <phase> interrupted after "
    } cases[] = {
        {"Slow DCT", 3, 273000, 91000, "4 min 33 s: 3 of 5000 repetitions done, 91.0 s a call"},
        {"Slow DCT", 0, 12500, 0, "12 s: 0 of 5000 repetitions done"},
        {"Slow DCT", 0, 999, 5, "0 s: 0 of 5000 repetitions done"},
        {"Slow DCT", 7, 20, 0, "0 s: 7 of 5000 repetitions done"},  // nothing measurable
        {"Fast DCT", 4700000, 1000, 0.000213,
         "1 s: 4700000 of 5000 repetitions done, 213 ns a call"},
        {"Fast DCT", 900, 2100, 2.344, "2 s: 900 of 5000 repetitions done, 2.34 ms a call"},
        {"Fast DCT", 900, 2100, 0.02344, "2 s: 900 of 5000 repetitions done, 23.4 us a call"},
        {"Fast DCT", 2, 2100, 0.0000005, "2 s: 2 of 5000 repetitions done, 0.50 ns a call"},
        // Rounding up into the next digit or unit.
        {"Slow DCT", 1, 2100, 0.9996, "2 s: 1 of 5000 repetitions done, 1.00 ms a call"},
        {"Slow DCT", 1, 12000, 9996, "12 s: 1 of 5000 repetitions done, 10.0 s a call"},
        {"Slow DCT", 1, 120000, 99960, "2 min 00 s: 1 of 5000 repetitions done, 100 s a call"},
        {"Slow DCT", 1, 23400000, 23296000,
         "6 h 30 min: 1 of 5000 repetitions done, 23296 s a call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        char text[256];
        ASSERT_TRUE(
            InterruptionText(c.phase, c.done, 5000, c.elapsedMs, c.perCallMs, text, sizeof text));
        EXPECT_EQ(std::string(text),
                  std::string("dct_benchmark: ") + c.phase + " interrupted after " + c.told + "\n");
    }
    char small[40];
    EXPECT_FALSE(InterruptionText("Slow DCT", 3, 5000, 273000, 91000, small, sizeof small));
    EXPECT_EQ(small[0], '\0');
}

// The summary an interruption writes takes the count the loop has reached and the time a call
// from the repeats the drawing saw finish; before the drawing has seen one, from the time so
// far.
TEST(SummariseInterruption, TimesACallFromTheRepeatsSeenFinished)
{
    const struct {
        std::int32_t seenDone;
        std::uint32_t seenDoneMs;
        const char* told;
    } cases[] = {
        {8, 4000, "5 s: 10 of 20 repetitions done, 500 ms a call"},
        {0, 0, "5 s: 10 of 20 repetitions done, 500 ms a call"},
        {4, 3000, "5 s: 10 of 20 repetitions done, 750 ms a call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        ProgressLine line;
        line.phase = "Slow DCT";
        line.repeats = 20;
        line.done.store(10);
        line.seenDone.store(c.seenDone);
        line.seenDoneMs.store(c.seenDoneMs);
        // Five seconds ago, give or take the few milliseconds until the summary reads the clock.
        line.startTick = TickCount() - 5000;
        char text[256];
        const int length = SummariseInterruption(&line, text, sizeof text);
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max(length, 0))),
                  std::string("dct_benchmark: Slow DCT interrupted after ") + c.told + "\n");
    }
}

namespace {

// One redraw of a table of them: the terminal's width, and the text drawn.
struct Redrawn {
    int columns;
    const char* text;
};

}  // namespace

// Successive redraws on one row without an erase (a Windows console), seen through a terminal
// that cuts its rows: each leaves exactly its own text, with the cursor after it, whatever was
// there before and however wide the terminal now is.
TEST(RedrawBytes, LeavesTheRowHoldingTheNewTextAlone)
{
    const Redrawn steps[] = {
        {80, "Slow DCT 9/20, 1 s, about 10 s left"},
        {80, "Slow DCT 10/20, 1 s, about 9 s left"},  // one shorter: its last letter goes
        {80, "Slow DCT 11/20, 2 s, about 9 s left"},
        {80, "Slow DCT 12/20, 2 s"},
        {80, "Slow DCT 13/20, 2 s, about 12 s left"},
        {30, "Slow DCT 14/20, 2 s"},  // narrower: nothing written in its last column
        {30, "Slow DCT 15/20"},
        {12, ""},  // too narrow for any text: the row is blanked
        {12, ""},
        {100, "Slow DCT 17/20, 3 s, about 3 s left"},
        {100, ""},  // the phase ends: the row is left blank
    };
    TerminalModel terminal;
    int drawn = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.columns) + " columns: " + step.text);
        char bytes[512];
        const int before = drawn;
        const int count = RedrawBytes(step.text, step.columns, "", drawn, bytes, sizeof bytes);
        Resize(terminal, step.columns);
        Feed(terminal, std::string(bytes, static_cast<std::size_t>(count)));
        const int length = static_cast<int>(std::strlen(step.text));
        EXPECT_EQ(drawn, before < step.columns ? length : before);
        EXPECT_EQ(count == 0, before == 0 && length == 0);
        EXPECT_EQ(terminal.wraps, 0);
        ASSERT_EQ(terminal.rows.size(), 1u);
        EXPECT_EQ(WrittenRow(terminal), step.text);
        EXPECT_EQ(terminal.column, length);
        EXPECT_LE(static_cast<int>(terminal.rows[0].size()), step.columns);
    }
}

// Successive redraws with the erase, seen through terminals that reflow their rows and that cut
// them, each resized between two redraws: whatever the older text was reflowed into, the screen
// holds exactly the new text on its one row, with the cursor at the row's start.
TEST(RedrawBytes, WithTheEraseLeavesOneRowHoldingTheNewTextAlone)
{
    const Redrawn steps[] = {
        {80, "Slow DCT 1217/5000, 2 s, about 39 s left"},
        {80, "Slow DCT 1218/5000, 2 s"},  // shorter
        {80, "Slow DCT 1219/5000, 2 s, about 39 s left"},
        {30, "Slow DCT 1220/5000, 2 s"},  // narrower: the older text took two rows
        {12, ""},                         // too narrow for any text: the row is cleared
        {12, ""},                         // nothing left to clear
        {100, "Slow DCT 1222/5000, 3 s, about 38 s left"},
        {9, "Slow DCT"},  // a fifth of the older text's width
        {100, ""},        // the phase ends: the row is left clear
    };
    for (const bool reflows : {true, false}) {
        SCOPED_TRACE(reflows ? "reflowing" : "cutting");
        TerminalModel terminal;
        terminal.reflows = reflows;
        int drawn = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(std::to_string(step.columns) + " columns: " + step.text);
            char bytes[512];
            const int before = drawn;
            const int count =
                RedrawBytes(step.text, step.columns, " \x1b[J", drawn, bytes, sizeof bytes);
            Resize(terminal, step.columns);
            Feed(terminal, std::string(bytes, static_cast<std::size_t>(count)));
            const int length = static_cast<int>(std::strlen(step.text));
            EXPECT_EQ(drawn, length);
            EXPECT_EQ(count == 0, before == 0 && length == 0);
            EXPECT_EQ(terminal.wraps, 0);
            EXPECT_EQ(terminal.unknown, "");
            EXPECT_EQ(Screen(terminal), length == 0 ? "" : std::string(step.text) + "\n");
            EXPECT_EQ(terminal.column, 0);
        }
    }
}
