// The progress line shown on a terminal while a timed phase runs: which phase, the repeats
// done out of all, the time gone and an estimate of the time left, as much of it as fits one
// row of the terminal.
#ifndef DRIVER_PROGRESS_H
#define DRIVER_PROGRESS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "dct/dct.h"
#include "driver/platform/terminal.h"
#include "driver/platform/thread.h"

// How a transform's cost grows with N, up to a constant factor.
using CostGrowth = double (*)(double N);

// What the computing thread and the drawing thread share during one phase. The timed loop
// only stores its count of finished repeats, relaxed; the drawing thread reads it a few times
// a second, and notes when it saw it change, for an interruption's summary. Everything else is
// set before the drawing starts.
struct ProgressLine {
    std::atomic<std::int32_t> done{0};
    std::FILE* stream = nullptr;  // the terminal the line is drawn on, or none: only watched
    int (*columns)(std::FILE* stream) = TerminalColumns;  // its width, read at each redraw
    std::FILE* errors = nullptr;  // where an interruption's summary goes, or none
    const char* phase = "";
    std::int32_t repeats = 0;
    double msPerCall = 0;          // estimated before the loop; 0 when not known
    std::uint32_t delayMs = 1000;  // how long a phase runs before the line shows
    std::uint32_t startTick = 0;   // when the drawing started
    // The count the drawing last saw change, and when (ms after startTick); seenDone is 0 while
    // the pair is rewritten, so an interruption never takes one's count with another's time.
    std::atomic<std::int32_t> seenDone{0};
    std::atomic<std::uint32_t> seenDoneMs{0};
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    bool watched = false;  // the drawing thread runs
    ThreadHandle drawer;
};

// Every line the program writes on standard error starts so.
constexpr char kMessagePrefix[] = "dct_benchmark: ";

// The columns of a row the text leaves free at its right: the last one, which some terminals
// wrap at as soon as it is written, and two for the "^C" a terminal echoes where the cursor
// stands when Ctrl-C is pressed, which must not wrap either.
constexpr int kFreeColumns = 3;
constexpr int kEchoColumns = 2;

// Catches interruptions for the phase, so they leave the row blank and report what the phase
// had measured on line.errors, and starts the thread that watches the count and draws the line
// on line.stream (when there is one and it has not failed before). Without a thread to be had
// the phase runs without it: no line, and a summary from the count alone. A write of the line
// that fails stops the drawing.
void StartProgress(ProgressLine& line);

// Stops a started drawing, erases what was drawn so the screen is left as it was before, and
// leaves the interruptions as they were.
void StopProgress(ProgressLine& line);

// The summary of an interrupted phase, as its line's InterruptionSummary: the text below for
// the repeats done when it is called, their time from the count the drawing saw last.
int SummariseInterruption(void* line, char* text, int size);

// The line an interrupted phase leaves, ended by "\n": "dct_benchmark: Slow DCT interrupted
// after 4 min 33 s: 3 of 5000 repetitions done, 91.0 s a call", the time a call left out when
// perCallMs is not positive (no repeat done, or none measurable). Makes only calls a signal
// handler may make. False, with an empty text, when it does not fit size bytes.
bool InterruptionText(const char* phase, std::int32_t done, std::int32_t repeats, double elapsedMs,
                      double perCallMs, char* buffer, int size);

// Milliseconds one call of transform at N would take, from a call at a smaller size scaled by
// growth: sizes double from 1 until a call takes long enough to time, at most N / 2. It works
// in W[0..N/2) and leaves the ramp from LinearArray there again.
double EstimateMsPerCall(Transform transform, CostGrowth growth, double* W,
                         const double* LinearArray, std::int32_t N);

// Milliseconds left when done of the repeats are finished after elapsedMs, the last of them
// seen finished at doneMs. Once a repeat has finished, a call takes what the finished ones took
// on average; before that, msPerCall (0 when unknown: then the result is -1, nothing known),
// or longer if the first call has run longer already. A call running past its time adds
// nothing: what is left is then the calls after it, and 0 when it is the last.
double EstimateLeftMs(std::int32_t done, std::int32_t repeats, double elapsedMs, double doneMs,
                      double msPerCall);

// The line's text in its fullest form that has at most room characters: "Slow DCT 1200/5000,
// 12 s, about 38 s left", then without the estimate "Slow DCT 1200/5000, 12 s", then the count
// alone "Slow DCT 1200/5000". A negative leftMs leaves out the estimate, and 0 says
// "finishing". False, with an empty text, when not even the count fits room or size bytes.
bool ProgressText(const char* phase, std::int32_t done, std::int32_t repeats, double elapsedMs,
                  double leftMs, int room, char* buffer, int size);

// The bytes of one redraw of the row, which holds drawn columns of older text, on a terminal
// columns wide. With an erase (kEraseBelow): "\r", text, the erase and "\r", the cursor left
// at the row's start, where a narrowed terminal that reflowed the older text into several rows
// leaves it too. Without: "\r" and text, and where the older text was longer, blanks over the
// rest of it (up to the row's last column but one) and "\r" and text again, the cursor after
// the text. An empty text clears the row and leaves the cursor at its start. drawn becomes the
// text's length, or without an erase stays as it was when the older text reached past what was
// blanked. Returns the count of bytes, 0 when nothing needs writing; size must hold
// 2 * (strlen(text) + 1) + drawn bytes, the erase and a terminating zero.
int RedrawBytes(const char* text, int columns, const char* erase, int& drawn, char* bytes,
                int size);

#endif
