// The progress line shown on a terminal while a timed phase runs: which phase, the repeats
// done out of Cycle, the time gone and an estimate of the time left, as much of it as fits one
// row of the terminal.
#ifndef DRIVER_PROGRESS_H
#define DRIVER_PROGRESS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "dct/dct.h"
#include "driver/platform.h"

// How a transform's cost grows with N, up to a constant factor.
using CostGrowth = double (*)(double N);

// What the computing thread and the drawing thread share during one phase. The timed loop
// only stores its count of finished repeats, relaxed; the drawing thread reads it a few times
// a second. Everything else is set before the drawing starts.
struct ProgressLine {
    std::atomic<std::int32_t> done{0};
    std::FILE* stream = nullptr;  // the terminal the line is drawn on
    int (*columns)(std::FILE* stream) = TerminalColumns;  // its width, read at each redraw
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

// The columns of a row the text leaves free at its right: the last one, which some terminals
// wrap at as soon as it is written, and two for the "^C" a terminal echoes where the cursor
// stands when Ctrl-C is pressed, which must not wrap either.
constexpr int kFreeColumns = 3;
constexpr int kEchoColumns = 2;

// Starts drawing the line on line.stream, from a thread of its own, with interruptions caught
// so they leave the row blank; false, with nothing drawn and nothing caught, when no thread can
// be had or the stream has failed before (the phase then runs without the line). A write that
// fails stops the drawing.
bool StartProgress(ProgressLine& line);

// Stops a started drawing, erases what was drawn so the screen is left as it was before, and
// leaves the interruptions as they were.
void StopProgress(ProgressLine& line);

// Milliseconds one call of transform at N would take, from a call at a smaller size scaled by
// growth: sizes double from 1 until a call takes long enough to time, at most N / 2. It works
// in W[0..N/2) and leaves the ramp from LinearArray there again.
double EstimateMsPerCall(Transform transform, CostGrowth growth, double* W,
                         const double* LinearArray, std::int32_t N);

// Milliseconds left when done of Cycle repeats are finished after elapsedMs, the last of them
// seen finished at doneMs. Once a repeat has finished, a call takes what the finished ones took
// on average; before that, msPerCall (0 when unknown: then the result is -1, nothing known),
// or longer if the first call has run longer already. A call running past its time adds
// nothing: what is left is then the calls after it, and 0 when it is the last.
double EstimateLeftMs(std::int32_t done, std::int32_t Cycle, double elapsedMs, double doneMs,
                      double msPerCall);

// The line's text in its fullest form that has at most room characters: "Slow DCT 1200/5000,
// 12 s, about 38 s left", then without the estimate "Slow DCT 1200/5000, 12 s", then the count
// alone "Slow DCT 1200/5000". A negative leftMs leaves out the estimate, and 0 says
// "finishing". False, with an empty text, when not even the count fits room or size bytes.
bool ProgressText(const char* phase, std::int32_t done, std::int32_t Cycle, double elapsedMs,
                  double leftMs, int room, char* buffer, int size);

// The bytes of one redraw of the row, which holds drawn columns of older text, on a terminal
// columns wide: "\r" and text, and where the older text was longer, blanks over the rest of it
// (up to the row's last column but one) and "\r" and text again, so the cursor ends after the
// text. An empty text blanks the row and returns to its start. drawn becomes the text's
// length, or stays as it was when the older text reached past what was blanked. Returns the
// count of bytes, 0 when nothing needs writing; size must hold 2 * (strlen(text) + 1) + drawn
// bytes and a terminating zero.
int RedrawBytes(const char* text, int columns, int& drawn, char* bytes, int size);

#endif
