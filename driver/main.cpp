// The console benchmark's entry: one dialogue on the standard streams.
#include <cstdio>

#include "driver/dialogue.h"

int main()
{
    // Held in static storage until exit, where a leak checker sees it as still reachable.
    static DialogueMemory Memory;
    // Fully buffered: a large N prints millions of lines; the dialogue flushes before reads.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    return RunDialogue(stdin, stdout, Memory);
}
