// The progress line: its estimate, its text, and the thread that draws it.
#include "driver/progress.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "driver/platform.h"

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

// "12 s", "3 min 05 s", "2 h 07 min": whole seconds, coarser as the time grows.
bool AppendDuration(char* buffer, int size, int& length, double ms)
{
    const long long s = static_cast<long long>(std::max(ms, 0.0) / 1000.0);
    if (s < 60)
        return AppendCount(buffer, size, length, s) && Append(buffer, size, length, " s");
    if (s < 3600)
        return AppendCount(buffer, size, length, s / 60) &&
               Append(buffer, size, length, " min ") &&
               AppendCount(buffer, size, length, s % 60, 2) && Append(buffer, size, length, " s");
    return AppendCount(buffer, size, length, s / 3600) && Append(buffer, size, length, " h ") &&
           AppendCount(buffer, size, length, s / 60 % 60, 2) &&
           Append(buffer, size, length, " min");
}

// The time left is shown rounded up: "0 s left" while anything is left would read as done.
double RoundUp(double ms)
{
    return std::ceil(ms / 1000.0) * 1000.0;
}

// Overwrites the line on screen with text, padded to cover what was there, in one write;
// false when the stream fails, after which nothing more is drawn.
bool Draw(std::FILE* stream, const char* text, int& shown)
{
    char line[kLineSize + 2];
    int length = 0;
    Append(line, sizeof line, length, "\r");
    Append(line, sizeof line, length, text);
    for (int width = length - 1; width < shown && length + 1 < static_cast<int>(sizeof line);
         ++width)
        line[length++] = ' ';
    line[length] = '\0';
    shown = std::max(shown, length - 1);
    return std::fputs(line, stream) != EOF && std::fflush(stream) == 0;
}

// Blanks what was drawn and returns to the line's start, where the output goes on.
void Erase(std::FILE* stream, int shown)
{
    if (shown == 0)
        return;
    char line[kLineSize + 3];
    line[0] = '\r';
    std::memset(line + 1, ' ', static_cast<std::size_t>(shown));
    line[shown + 1] = '\r';
    line[shown + 2] = '\0';
    std::fputs(line, stream);
    std::fflush(stream);
}

void DrawUntilFinished(void* argument)
{
    ProgressLine& line = *static_cast<ProgressLine*>(argument);
    const std::uint32_t start = line.startTick;
    char text[kLineSize];
    int shown = 0;
    bool drawing = true;
    std::unique_lock<std::mutex> hold(line.lock);
    while (!line.finished) {
        const double elapsedMs = static_cast<std::uint32_t>(TickCount() - start);
        if (drawing && elapsedMs >= line.delayMs) {
            const std::int32_t done = line.done.load(std::memory_order_relaxed);
            ProgressText(line.phase, done, line.Cycle, elapsedMs,
                         EstimateLeftMs(done, line.Cycle, elapsedMs, line.msPerCall), text,
                         sizeof text);
            drawing = Draw(line.stream, text, shown);
        }
        line.wake.wait_for(hold, kRefresh, [&line] { return line.finished; });
    }
    Erase(line.stream, shown);
}

}  // namespace

bool StartProgress(ProgressLine& line)
{
    line.finished = false;
    line.startTick = TickCount();
    return StartThread(line.drawer, DrawUntilFinished, &line);
}

void StopProgress(ProgressLine& line)
{
    {
        const std::lock_guard<std::mutex> hold(line.lock);
        line.finished = true;
    }
    line.wake.notify_one();
    JoinThread(line.drawer);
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

double EstimateLeftMs(std::int32_t done, std::int32_t Cycle, double elapsedMs,
                      double msPerCall)
{
    double perCall = std::max(msPerCall, elapsedMs / (done + 1.0));
    if (done > 0)
        perCall = std::min(perCall, elapsedMs / done);
    return std::max(static_cast<double>(Cycle) * perCall - elapsedMs, 0.0);
}

bool ProgressText(const char* phase, std::int32_t done, std::int32_t Cycle, double elapsedMs,
                  double leftMs, char* buffer, int size)
{
    int length = 0;
    if (size > 0)
        buffer[0] = '\0';
    const bool fits = Append(buffer, size, length, phase) && Append(buffer, size, length, " ") &&
                      AppendCount(buffer, size, length, done) &&
                      Append(buffer, size, length, "/") &&
                      AppendCount(buffer, size, length, Cycle) &&
                      Append(buffer, size, length, ", ") &&
                      AppendDuration(buffer, size, length, elapsedMs) &&
                      (leftMs < 0 || (Append(buffer, size, length, ", about ") &&
                                      AppendDuration(buffer, size, length, RoundUp(leftMs)) &&
                                      Append(buffer, size, length, " left")));
    if (!fits && size > 0)
        buffer[0] = '\0';
    return fits;
}
