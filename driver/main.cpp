// The console benchmark's entry: one dialogue on the standard streams.
#include <cstdio>

#include "driver/dialogue.h"
#include "driver/platform/terminal.h"

int main()
{
    // Held in static storage until exit, where a leak checker sees it as still reachable.
    static DialogueMemory memory;
    // Fully buffered: a large N prints millions of lines; the dialogue flushes before reads.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    DialogueSetting setting;
    // The progress line is for a person watching; a file or a pipe gets none of it.
    if (IsTerminal(stderr))
        setting.progress = stderr;
    // A phase cut short still tells, on standard error, what it had measured.
    setting.summarise = true;
    setting.errorsBesidePrompts = SameTerminal(stderr, stdout);
    return RunDialogue(stdin, stdout, memory, setting);
}
