// Reading and checking the two answers typed at the console.
#ifndef DRIVER_INPUT_H
#define DRIVER_INPUT_H

#include <cstdint>
#include <cstdio>

// Parses text made only of the digits '0'..'9' (an empty text is 0). True with value set when
// it is such a text and its value fits in 2147483647; false, value untouched, otherwise:
// a sign, a space or any other byte rejects it.
bool ParseDigits(const char* text, std::int32_t& value);

// True exactly for 2, 4, ..., 2^30; false for 0, 1 and every negative value.
bool IsPowerOfTwo(std::int32_t value);

// The most bytes of one line, beside its line end, that ReadAnswer reads; a line with no end
// in sight is given up there.
constexpr long kLineReadBound = 1L << 20;

// Reads one line from in into buffer (size bytes) as a zero-terminated answer, without its
// line end ("\n", or "\r\n"). End of input before any byte gives an empty answer. False when
// the line is no plain text: longer than size - 1 bytes (the rest of the line is read and
// dropped, up to kLineReadBound bytes in all, so it never reaches the next read) or holding
// a NUL byte. A read error ends the line as end of input does; std::ferror(in) tells them
// apart, and the caller must not take such a line for an answer.
bool ReadAnswer(std::FILE* in, char* buffer, int size);

// Waits for one character and drops it; returns at once at end of input or a read error,
// which std::ferror(in) then shows.
void WaitForKey(std::FILE* in);

#endif
