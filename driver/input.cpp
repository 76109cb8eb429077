// Reading and checking the two answers typed at the console.
#include "driver/input.h"

#include <cmath>
#include <cstring>

bool ParseDigits(const char* text, std::int32_t& value)
{
    const int len = static_cast<int>(std::strlen(text));
    std::int32_t acc = 0;
    // From the last digit back to the first, each adding its digit times its place value.
    for (int p = len - 1; p >= 0; --p) {
        const char c = text[p];
        if (c < '0' || c > '9')
            return false;
        // A zero adds nothing; skipping it keeps a long run of leading zeros from meeting
        // a place value too large for a double.
        if (c == '0')
            continue;
        const double sum = (c - '0') * std::pow(10.0, len - 1 - p) + acc;
        if (sum > 2147483647.0)
            return false;
        acc = static_cast<std::int32_t>(sum);
    }
    value = acc;
    return true;
}

bool IsPowerOfTwo(std::int32_t value)
{
    if (value < 2)
        return false;
    int count = 0;
    for (std::int32_t b = value; b != 1; b >>= 1)
        ++count;
    return (1 << count) == value;
}

bool ReadAnswer(std::FILE* in, char* buffer, int size)
{
    int length = 0;
    bool fits = true;
    bool plain = true;
    const auto keep = [&](int c) {
        if (length < size - 1)
            buffer[length++] = static_cast<char>(c);
        else
            fits = false;
        plain = plain && c != '\0';
    };
    // A "\r" is held back until the next byte shows whether it ends the line ("\r\n").
    bool heldReturn = false;
    int c = EOF;
    for (long taken = 0;; ++taken) {
        c = std::getc(in);
        if (c == EOF || c == '\n')
            break;
        // Endless input (a device of zeros, say) must not keep the program reading forever:
        // past the bound the line is given up, and the rest is left where it is.
        if (taken == kLineReadBound) {
            std::ungetc(c, in);
            fits = false;
            break;
        }
        if (heldReturn)
            keep('\r');
        heldReturn = c == '\r';
        if (!heldReturn)
            keep(c);
    }
    if (heldReturn && c != '\n')
        keep('\r');
    buffer[length] = '\0';
    return fits && plain;
}

void WaitForKey(std::FILE* in)
{
    std::getc(in);
}
