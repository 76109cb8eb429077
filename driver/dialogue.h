// The console dialogue: two answers, the ramp, the two timed transforms, the exit wait.
#ifndef DRIVER_DIALOGUE_H
#define DRIVER_DIALOGUE_H

#include <cstdint>
#include <cstdio>

#include "driver/platform/clock.h"
#include "driver/platform/terminal.h"

// What one dialogue acquires. The program keeps it until the process exits; a caller that
// runs several dialogues in one process releases it between them.
struct DialogueMemory {
    char* LineBuffer = nullptr;
    double* LinearArray = nullptr;
    double* SlowArray = nullptr;
    double* FastArray = nullptr;
};

// What a dialogue runs against beside its input and output.
struct DialogueSetting {
    std::uint32_t (*tick)() = TickCount;   // the millisecond clock each phase is timed by
    std::FILE* errors = stderr;            // where a failed read or write is reported
    std::FILE* progress = nullptr;         // a terminal to draw the progress line on, or none
    std::uint32_t progressDelayMs = 1000;  // how long a phase runs before the line shows
    int (*progressColumns)(std::FILE* terminal) = TerminalColumns;  // the terminal's width
    bool summarise = false;  // an interrupted phase tells on errors what it had measured
    // errors and the output are one terminal, where a failed read leaves the cursor after its
    // prompt: the failure's line then starts on a row of its own.
    bool errorsBesidePrompts = false;
};

// The exit statuses besides 0.
constexpr int kNoMemoryStatus = 1;
constexpr int kStreamFailureStatus = 2;  // a read or a write failed; nothing more was done

// Runs one whole dialogue, answers read from in and everything written to out, acquiring into
// memory (which starts empty). Returns the exit status: 0, kNoMemoryStatus when memory ran
// out, or kStreamFailureStatus after a read error or a failed write, which stops it at once
// with one line on setting.errors naming the cause.
int RunDialogue(std::FILE* in, std::FILE* out, DialogueMemory& memory,
                const DialogueSetting& setting = DialogueSetting());

void ReleaseDialogueMemory(DialogueMemory& memory);

// The blocks a run at N holds at its peak, in bytes, largest first, as the memory check asks
// for them: FastDCT's scratch of 2 N doubles, the three arrays, FastDCT's table of N / 2
// doubles. (SlowDCT's N doubles come and go before, where the scratch will lie.)
constexpr int kPeakBlocks = 5;
void PeakBlocks(std::int32_t N, std::uint64_t* blocks);

#endif
