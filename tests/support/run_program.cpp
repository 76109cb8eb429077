// What every platform's process runner shares: the short form and the text clean-ups.
#include "run_program.h"

// Forwards the short call to the options overload with only the address-space limit set, and
// rewrites captured text so that runs can be compared.
ProgramRun RunProgram(const std::string& path, const std::string& input,
                      unsigned long long addressSpaceBytes)
{
    ProgramOptions options;
    options.addressSpaceBytes = addressSpaceBytes;
    return RunProgram(path, input, options);
}

std::string MaskTimes(std::string text)
{
    const std::string label = "Time of computing: ";
    for (std::size_t at = text.find(label); at != std::string::npos;
         at = text.find(label, at + 1)) {
        const std::size_t from = at + label.size();
        const std::size_t to = text.find(" s.", from);
        // Without a further " s.", no later label can be complete either.
        if (to == std::string::npos)
            break;
        text.replace(from, to - from, "<t>");
    }
    return text;
}

std::string NormaliseLineEnds(std::string text)
{
    // Compacts in place: kept never passes i, so unread characters stay intact. "a\r\nb" ends with
    // kept at 3.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
    return text;
}
