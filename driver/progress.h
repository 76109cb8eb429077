// The progress line shown on a terminal while a timed phase runs: which phase, the repeats
// done out of Cycle, the time gone and an estimate of the time left.
#ifndef DRIVER_PROGRESS_H
#define DRIVER_PROGRESS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "driver/platform.h"

using Transform = void (*)(double* values, std::int32_t N);

// How a transform's cost grows with N, up to a constant factor.
using CostGrowth = double (*)(double N);

// What the computing thread and the drawing thread share during one phase. The timed loop
// only stores its count of finished repeats, relaxed; the drawing thread reads it a few times
// a second. Everything else is set before the drawing starts.
struct ProgressLine {
    std::atomic<std::int32_t> done{0};
    std::FILE* stream = nullptr;  // where the line is drawn
    const char* phase = "";
    std::int32_t Cycle = 0;
    double msPerCall = 0;           // estimated before the loop; 0 when not known
    std::uint32_t delayMs = 1000;   // how long a phase runs before the line shows
    std::uint32_t startTick = 0;    // when the drawing started
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    ThreadHandle drawer;
};

// Starts drawing the line on line.stream, from a thread of its own; false, with nothing
// drawn, when no thread can be had (the phase then runs without the line).
bool StartProgress(ProgressLine& line);

// Stops a started drawing and erases what was drawn, so the screen is left as it was before.
void StopProgress(ProgressLine& line);

// Milliseconds one call of transform at N would take, from a call at a smaller size scaled by
// growth: sizes double from 1 until a call takes long enough to time, at most N / 2. It works
// in W[0..N/2) and leaves the ramp from LinearArray there again.
double EstimateMsPerCall(Transform transform, CostGrowth growth, double* W,
                         const double* LinearArray, std::int32_t N);

// Milliseconds left when done of Cycle repeats are finished after elapsedMs. The estimate
// msPerCall (0 when unknown) is used as far as what has been seen allows: a call takes at least
// elapsedMs / (done + 1), and at most elapsedMs / done.
double EstimateLeftMs(std::int32_t done, std::int32_t Cycle, double elapsedMs,
                      double msPerCall);

// The line's text, e.g. "Slow DCT 1200/5000, 12 s, about 38 s left"; a negative leftMs
// leaves out the estimate. False, with an empty text, when it does not fit in size bytes.
bool ProgressText(const char* phase, std::int32_t done, std::int32_t Cycle, double elapsedMs,
                  double leftMs, char* buffer, int size);

#endif
