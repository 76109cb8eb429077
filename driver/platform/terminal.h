// The terminal and its interruptions: whether a stream is one, its width, the row the progress
// line is kept on, its echo, and what Ctrl-C and the other interruptions do meanwhile.
// terminal_posix.cpp and terminal_windows.cpp each system's calls.
#ifndef DRIVER_PLATFORM_TERMINAL_H
#define DRIVER_PLATFORM_TERMINAL_H

#include <cstdio>

// Whether stream is an interactive terminal rather than a file or a pipe.
bool IsTerminal(std::FILE* stream);

// The columns of the terminal that stream writes to, as it tells them at this call (a person
// may resize it at any time); kUnknownColumns when it tells none.
constexpr int kUnknownColumns = 80;
int TerminalColumns(std::FILE* stream);

// What an interruption reports before the process ends: summary(argument, text, size) writes
// its line into text (size bytes) and returns the line's length, 0 for none. It is called
// where the interruption is taken, a POSIX signal handler, so it may make only the calls a
// signal handler may make.
using InterruptionSummary = int (*)(void* argument, char* text, int size);

// How a phase's interruptions are met: the row they leave clean, the echo they restore, the
// line they report.
struct InterruptionHandling {
    std::FILE* row = nullptr;     // the terminal a line is kept on, or none
    int blankFirst = 0;           // the row's columns blanked before WriteRow has said any
    std::FILE* errors = nullptr;  // where the summary goes, or nowhere
    InterruptionSummary summary = nullptr;
    void* argument = nullptr;
};

// Between CatchInterruptions and ReleaseInterruptions, SIGINT, SIGTERM and SIGHUP (Ctrl-C and
// Ctrl-Break on the Windows console) blank the row's first columns, as many as WriteRow last
// said, return to its start, give the terminal its echo back if SilenceEcho took it, write the
// summary's line to errors, and then end the process as the signal's default action would, so
// whoever waits for it sees the same status. A signal the process ignores stays ignored;
// outside these calls every signal is left as it was. Both are called on the thread that
// starts the drawing thread: CatchInterruptions before starting it, ReleaseInterruptions once
// it has ended.
void CatchInterruptions(const InterruptionHandling& handling);
void ReleaseInterruptions();

// Called first on the drawing thread, or on the calling thread when no drawing thread could be
// started. A POSIX signal is then taken on that thread alone, so it falls before or after a
// write of the row, never beside one on another thread.
void TakeInterruptionsHere();

// While the row shows, nothing typed on the terminal is echoed when input is read from that
// same terminal: an echoed Enter would take the cursor off the row and leave the line behind
// on it. What is typed stays in the terminal's input for the reads that follow. Called on the
// drawing thread; ReleaseInterruptions, and an interruption, give the echo back as it was.
void SilenceEcho(std::FILE* input);

// The most columns an interruption blanks, more than any row the line is drawn on needs.
constexpr int kMostBlanked = 256;

// Writes length bytes to the caught terminal's row in one piece and flushes them. An interruption
// while they are written blanks blankWhile columns, one after they are written blankAfter.
// False when the write fails, or failed before (some C libraries report a failed write of an
// unbuffered stream only through its error flag); true with nothing written once an
// interruption has blanked the row.
bool WriteRow(const char* bytes, int length, int blankWhile, int blankAfter);

#endif
