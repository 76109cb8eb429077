// The console dialogue: two answers, the ramp, the two timed transforms, the exit wait.
#ifndef DRIVER_DIALOGUE_H
#define DRIVER_DIALOGUE_H

#include <cstdio>

// What one dialogue acquires. The program keeps it until the process exits; a caller that
// runs several dialogues in one process releases it between them.
struct DialogueMemory {
    char* LineBuffer = nullptr;
    double* LinearArray = nullptr;
    double* SlowArray = nullptr;
    double* FastArray = nullptr;
};

// Runs one whole dialogue, answers read from in and everything written to out, acquiring into
// memory (which starts empty). Returns the exit status: 0, or 1 when memory ran out.
int RunDialogue(std::FILE* in, std::FILE* out, DialogueMemory& memory);

void ReleaseDialogueMemory(DialogueMemory& memory);

#endif
