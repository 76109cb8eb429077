// The terminal and its interruptions: whether a stream is one, its width, the row the progress
// line is kept on, its echo, and what Ctrl-C and the other interruptions do meanwhile.
// terminal_posix.cpp and terminal_windows.cpp each system's calls.
#ifndef DRIVER_PLATFORM_TERMINAL_H
#define DRIVER_PLATFORM_TERMINAL_H

#include <cstdio>

// Whether stream is an interactive terminal rather than a file or a pipe.
bool IsTerminal(std::FILE* stream);

// Whether both streams write to one terminal, where a person sees their lines interleaved.
bool SameTerminal(std::FILE* a, std::FILE* b);

// The columns of the terminal that stream writes to, as it tells them at this call (a person
// may resize it at any time); where it tells none, the COLUMNS the environment gives on POSIX
// systems, else kUnknownColumns: no text is then sure not to wrap.
constexpr int kUnknownColumns = 0;
int TerminalColumns(std::FILE* stream);

// What erases the screen from the cursor on, written after a redraw's text; empty where the
// terminal is not sure to know it (a Windows console), and blanks then cover an older text.
// With it the line is drawn with the cursor back at the row's start, where a terminal that
// reflows its rows when narrowed keeps it: the erase then takes every row the older text was
// reflowed into, which blanks written at the cursor cannot reach.
extern const char kEraseBelow[];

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

// Between CatchInterruptions and ReleaseInterruptions, every signal whose default action ends
// the process (Ctrl-C, SIGTERM, SIGHUP, Ctrl-\, SIGPIPE, SIGUSR1, SIGALRM and the like on
// POSIX systems; Ctrl-C and Ctrl-Break on the Windows console) blanks the row, as much of it
// as WriteRow last said, gives the terminal its echo back if HoldEcho took it, writes the
// summary's line to errors, and then ends the process as the signal's default action would,
// so whoever waits for it sees the same status (and a core, where the action makes one). A
// stop (Ctrl-Z, SIGTSTP, SIGTTIN, SIGTTOU) blanks the row and gives the echo back in the same
// way, and then stops the process; once it is continued the drawing takes the echo again and
// redraws. The row is written only while it is the process's own (RowIsOurs). A signal the
// process ignores or handles stays so; outside these calls every signal is left as it was.
// Both are called on the thread that starts the drawing thread: CatchInterruptions before
// starting it, ReleaseInterruptions once it has ended.
void CatchInterruptions(const InterruptionHandling& handling);
void ReleaseInterruptions();

// Called first on the drawing thread, or on the calling thread when no drawing thread could be
// started. A POSIX signal is then taken on that thread alone, so it falls before or after a
// write of the row, never beside one on another thread.
void TakeInterruptionsHere();

// Whether the row may be written now: a job-control shell has not taken its terminal for
// another job (the process started or continued in the background), where a write would land
// on the shell's prompt. A terminal the process does not control is always its to write.
bool RowIsOurs();

// While the row shows, nothing typed on its terminal is echoed, whichever stream answers are
// read from: an echoed Enter would take the cursor off the row and leave the line behind on
// it. What is typed stays in the terminal's input for the reads that follow (the dialogue's,
// or the shell's once the program ends). Called on the drawing thread before each redraw, as a
// stop gives the echo back; a no-op while the echo is held or the row is not the process's.
// ReleaseInterruptions, an interruption and a stop give the echo back as it was.
void HoldEcho();

// The most columns an interruption blanks, more than any row the line is drawn on needs.
constexpr int kMostBlanked = 256;

// Writes length bytes to the caught terminal's row in one piece and flushes them. An interruption
// while they are written blanks blankWhile columns, one after they are written blankAfter.
// False when the write fails, or failed before (some C libraries report a failed write of an
// unbuffered stream only through its error flag); true with nothing written once an
// interruption has blanked the row.
bool WriteRow(const char* bytes, int length, int blankWhile, int blankAfter);

#endif
