// The progress line: its estimate, its text, and the thread that draws it.
#include "driver/progress.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "driver/platform/clock.h"
#include "driver/platform/terminal.h"

namespace {

constexpr auto kRefresh = std::chrono::milliseconds(250);

// Room for the longest line: a phase name and 20 digits of counts, and two durations.
constexpr int kLineSize = 128;

// A call this long is timed well enough by a steady clock to scale up from.
constexpr double kPilotMs = 20.0;

// Appends text at buffer[length], keeping room for the terminating zero; false when full.
bool Append(char* buffer, int size, int& length, const char* text)
{
    const std::size_t n = std::strlen(text);
    if (static_cast<std::size_t>(length) + n >= static_cast<std::size_t>(size))
        return false;
    std::memcpy(buffer + length, text, n);
    length += static_cast<int>(n);
    buffer[length] = '\0';
    return true;
}

bool AppendCount(char* buffer, int size, int& length, long long count, int width = 0)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits - 1, count);
    *result.ptr = '\0';
    for (int pad = width - static_cast<int>(result.ptr - digits); pad > 0; --pad)
        if (!Append(buffer, size, length, "0"))
            return false;
    return Append(buffer, size, length, digits);
}

// The longest duration told, some 30000 years: a larger one (or no number) converted to a
// count of seconds would not fit it.
constexpr double kLongestMs = 1e15;

// "12 s", "3 min 05 s", "2 h 07 min": whole seconds, coarser as the time grows.
bool AppendDuration(char* buffer, int size, int& length, double ms)
{
    const double told = ms > 0 ? std::min(ms, kLongestMs) : 0.0;
    const long long s = static_cast<long long>(told / 1000.0);
    if (s < 60)
        return AppendCount(buffer, size, length, s) && Append(buffer, size, length, " s");
    if (s < 3600)
        return AppendCount(buffer, size, length, s / 60) && Append(buffer, size, length, " min ") &&
               AppendCount(buffer, size, length, s % 60, 2) && Append(buffer, size, length, " s");
    return AppendCount(buffer, size, length, s / 3600) && Append(buffer, size, length, " h ") &&
           AppendCount(buffer, size, length, s / 60 % 60, 2) &&
           Append(buffer, size, length, " min");
}

// "91.0 s", "2.35 ms", "220 ns": three significant digits in the largest unit that leaves at
// least 1, whole seconds from 1000 s on.
bool AppendCallTime(char* buffer, int size, int& length, double ms)
{
    const char* const units[] = {" ns", " us", " ms", " s"};
    double value = std::min(ms, kLongestMs) * 1e6;
    int unit = 0;
    while (unit < 3 && value >= 999.5) {
        value /= 1000.0;
        ++unit;
    }
    // Each band's bound is where its rounding would give a fourth digit.
    const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    const long long scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    const long long scaled = std::llround(value * static_cast<double>(scale));
    if (!AppendCount(buffer, size, length, scaled / scale))
        return false;
    if (decimals > 0 && !(Append(buffer, size, length, ".") &&
                          AppendCount(buffer, size, length, scaled % scale, decimals)))
        return false;
    return Append(buffer, size, length, units[unit]);
}

// The time left is shown rounded up: "0 s left" while anything is left would read as done.
double RoundUp(double ms)
{
    return std::ceil(ms / 1000.0) * 1000.0;
}

// The text with parts of its pieces: 1 the count, 2 and the time gone, 3 and the estimate.
bool ComposeText(int parts, const char* phase, std::int32_t done, std::int32_t repeats,
                 double elapsedMs, double leftMs, char* buffer, int size, int& length)
{
    length = 0;
    buffer[0] = '\0';
    bool fits = Append(buffer, size, length, phase) && Append(buffer, size, length, " ") &&
                AppendCount(buffer, size, length, done) && Append(buffer, size, length, "/") &&
                AppendCount(buffer, size, length, repeats);
    if (fits && parts >= 2)
        fits =
            Append(buffer, size, length, ", ") && AppendDuration(buffer, size, length, elapsedMs);
    if (fits && parts >= 3 && leftMs == 0)
        fits = Append(buffer, size, length, ", finishing");
    else if (fits && parts >= 3)
        fits = Append(buffer, size, length, ", about ") &&
               AppendDuration(buffer, size, length, RoundUp(leftMs)) &&
               Append(buffer, size, length, " left");
    return fits;
}

// Room for a redraw's bytes: the text twice, the blanks over an older text or the erase, two
// "\r" and a zero.
constexpr int kRedrawSize = 3 * kLineSize + 3 + 8;

// Redraws the row with text (empty: blanks it) and tells the platform how much of the row an
// interruption must blank, the echo of its "^C" included; false when the write fails.
bool Redraw(const char* text, int columns, int& drawn)
{
    char bytes[kRedrawSize];
    const int before = drawn;
    const int length = RedrawBytes(text, columns, kEraseBelow, drawn, bytes, sizeof bytes);
    if (length == 0)
        return true;
    // Never to the last column: blanks past it would wrap, and the "\r" after them with them.
    const auto onRow = [columns](int used) {
        return used == 0 ? 0 : std::max(std::min(used + kEchoColumns, columns - 1), 0);
    };
    return WriteRow(bytes, length, onRow(std::max(before, drawn)), onRow(drawn));
}

static_assert(std::atomic<std::int32_t>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "an interruption's summary reads the count without a lock");

// The count and when it was first seen, for an interruption to read as one pair.
void NoteSeen(ProgressLine& line, std::int32_t done, double elapsedMs)
{
    line.seenDone.store(0);
    line.seenDoneMs.store(static_cast<std::uint32_t>(elapsedMs));
    line.seenDone.store(done);
}

void DrawUntilFinished(void* argument)
{
    ProgressLine& line = *static_cast<ProgressLine*>(argument);
    TakeInterruptionsHere();
    const std::uint32_t start = line.startTick;
    char text[kLineSize];
    int drawn = 0;
    bool drawing = line.stream != nullptr;
    std::int32_t seenDone = 0;
    double seenDoneMs = 0;  // when the drawing first saw seenDone repeats finished
    std::unique_lock<std::mutex> hold(line.lock);
    while (!line.finished) {
        const double elapsedMs = static_cast<std::uint32_t>(TickCount() - start);
        const std::int32_t done = line.done.load(std::memory_order_relaxed);
        if (done != seenDone) {
            seenDone = done;
            seenDoneMs = elapsedMs;
            NoteSeen(line, seenDone, seenDoneMs);
        }
        // Nothing is drawn while a shell has the terminal for another job: the row would land
        // on its prompt. Continued in the foreground, the drawing holds the echo again.
        if (drawing && elapsedMs >= line.delayMs && RowIsOurs()) {
            HoldEcho();
            const int columns = line.columns(line.stream);
            const double leftMs =
                EstimateLeftMs(done, line.repeats, elapsedMs, seenDoneMs, line.msPerCall);
            ProgressText(line.phase, done, line.repeats, elapsedMs, leftMs, columns - kFreeColumns,
                         text, sizeof text);
            drawing = Redraw(text, columns, drawn);
        }
        line.wake.wait_for(hold, kRefresh, [&line] { return line.finished; });
    }
    if (drawing && RowIsOurs())
        Redraw("", line.columns(line.stream), drawn);
}

}  // namespace

void StartProgress(ProgressLine& line)
{
    // A stream that failed once is no place to draw on again.
    if (line.stream != nullptr && std::ferror(line.stream))
        line.stream = nullptr;
    line.finished = false;
    line.startTick = TickCount();
    InterruptionHandling handling;
    handling.row = line.stream;
    handling.blankFirst = kEchoColumns;  // a "^C" echoed before the line first shows
    handling.errors = line.errors;
    handling.summary = SummariseInterruption;
    handling.argument = &line;
    CatchInterruptions(handling);
    line.watched = StartThread(line.drawer, DrawUntilFinished, &line);
    if (!line.watched)
        TakeInterruptionsHere();
}

void StopProgress(ProgressLine& line)
{
    if (line.watched) {
        {
            const std::lock_guard<std::mutex> hold(line.lock);
            line.finished = true;
        }
        line.wake.notify_one();
        JoinThread(line.drawer);
    }
    ReleaseInterruptions();
}

int SummariseInterruption(void* argument, char* text, int size)
{
    const ProgressLine& line = *static_cast<const ProgressLine*>(argument);
    const double elapsedMs = static_cast<std::uint32_t>(TickCount() - line.startTick);
    const std::int32_t done = line.done.load(std::memory_order_relaxed);
    std::int32_t seen = 0;
    std::uint32_t seenMs = 0;
    do {
        seen = line.seenDone.load();
        seenMs = line.seenDoneMs.load();
    } while (seen != line.seenDone.load());
    // The repeats the drawing saw finish tell their time to within a refresh; without them,
    // the time so far holds the last one's unfinished successor too.
    const double perCallMs = done <= 0                ? 0
                             : seen > 0 && seenMs > 0 ? static_cast<double>(seenMs) / seen
                                                      : elapsedMs / done;
    if (!InterruptionText(line.phase, done, line.repeats, elapsedMs, perCallMs, text, size))
        return 0;
    return static_cast<int>(std::strlen(text));
}

bool InterruptionText(const char* phase, std::int32_t done, std::int32_t repeats, double elapsedMs,
                      double perCallMs, char* buffer, int size)
{
    if (size <= 0)
        return false;
    int length = 0;
    buffer[0] = '\0';
    bool fits =
        Append(buffer, size, length, kMessagePrefix) && Append(buffer, size, length, phase) &&
        Append(buffer, size, length, " interrupted after ") &&
        AppendDuration(buffer, size, length, elapsedMs) && Append(buffer, size, length, ": ") &&
        AppendCount(buffer, size, length, done) && Append(buffer, size, length, " of ") &&
        AppendCount(buffer, size, length, repeats) &&
        Append(buffer, size, length, " repetitions done");
    if (fits && done > 0 && perCallMs > 0)
        fits = Append(buffer, size, length, ", ") &&
               AppendCallTime(buffer, size, length, perCallMs) &&
               Append(buffer, size, length, " a call");
    fits = fits && Append(buffer, size, length, "\n");
    if (!fits)
        buffer[0] = '\0';
    return fits;
}

double EstimateMsPerCall(Transform transform, CostGrowth growth, double* W,
                         const double* LinearArray, std::int32_t N)
{
    using Clock = std::chrono::steady_clock;
    std::int32_t M = 1;
    double ms = 0;
    for (;; M *= 2) {
        std::copy(LinearArray, LinearArray + M, W);
        const Clock::time_point t0 = Clock::now();
        transform(W, M);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (ms >= kPilotMs || 2 * M >= N)
            break;
    }
    std::copy(LinearArray, LinearArray + M, W);
    return ms * (growth(N) / growth(M));
}

double EstimateLeftMs(std::int32_t done, std::int32_t repeats, double elapsedMs, double doneMs,
                      double msPerCall)
{
    if (done >= repeats)
        return 0;
    if (done == 0 && msPerCall <= 0)
        return -1;
    // The calls are alike, so the ones measured tell best what each takes; before any has
    // finished, the first has taken at least as long as it has run.
    const double runningMs = done > 0 ? elapsedMs - doneMs : elapsedMs;
    const double perCall = done > 0 ? doneMs / done : std::max(msPerCall, runningMs);
    return std::max(perCall - runningMs, 0.0) + static_cast<double>(repeats - done - 1) * perCall;
}

bool ProgressText(const char* phase, std::int32_t done, std::int32_t repeats, double elapsedMs,
                  double leftMs, int room, char* buffer, int size)
{
    if (size <= 0)
        return false;
    // The estimate is given up first, then the time gone; the count is the line.
    for (int parts = leftMs < 0 ? 2 : 3; parts >= 1; --parts) {
        int length = 0;
        if (ComposeText(parts, phase, done, repeats, elapsedMs, leftMs, buffer, size, length) &&
            length <= room)
            return true;
    }
    buffer[0] = '\0';
    return false;
}

int RedrawBytes(const char* text, int columns, const char* erase, int& drawn, char* bytes, int size)
{
    const int length = static_cast<int>(std::strlen(text));
    const int older = std::min(drawn, columns - 1);  // past that the row holds nothing of it
    int count = 0;
    bytes[0] = '\0';
    if (length == 0 && (*erase != '\0' ? drawn : older) <= 0) {
        drawn = 0;
        return 0;
    }
    Append(bytes, size, count, "\r");
    Append(bytes, size, count, text);
    if (*erase != '\0') {
        Append(bytes, size, count, erase);
        Append(bytes, size, count, "\r");
        drawn = length;
        return count;
    }
    if (older > length) {
        for (int column = length; column < older && count + 1 < size; ++column)
            bytes[count++] = ' ';
        bytes[count] = '\0';
        Append(bytes, size, count, "\r");
        Append(bytes, size, count, text);
    }
    // A row cut by a narrower terminal may still hold the older text past its last column but
    // one, which is never written: it is blanked once the terminal is wide enough again.
    if (drawn <= columns - 1)
        drawn = length;
    return count;
}
