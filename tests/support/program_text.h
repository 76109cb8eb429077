// The program's text as the tests read it: its lines, and the line a failed read or write ends
// it with.
#ifndef TESTS_SUPPORT_PROGRAM_TEXT_H
#define TESTS_SUPPORT_PROGRAM_TEXT_H

#include <cstddef>
#include <cstring>
#include <string>

// How many lines text holds, each ended by "\n".
inline std::size_t LineCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += c == '\n';
    return count;
}

// "dct_benchmark: WHAT: CAUSE\n", the line on standard error that names a failed read or write
// and its cause.
inline std::string Reported(const char* what, int cause)
{
    return std::string("dct_benchmark: ") + what + ": " + std::strerror(cause) + "\n";
}

#endif
