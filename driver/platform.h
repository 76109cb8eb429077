// The clock and the number text the console benchmark is built on.
#ifndef DRIVER_PLATFORM_H
#define DRIVER_PLATFORM_H

#include <cstdint>

// Milliseconds from a monotonic clock, as an unsigned 32-bit count that wraps around.
std::uint32_t TickCount();

// Seconds between two tick readings, true across a wrap of the counter, held as a float.
float ElapsedSeconds(std::uint32_t start, std::uint32_t end);

// Whether the machine's memory, physical and swap together, can hold this many bytes at all.
// A system that overcommits grants allocations it cannot back; this asks for the real size.
bool MemoryCanHold(std::uint64_t bytes);

// Writes value into buffer (size bytes) as zero-terminated text with the given number of
// significant digits, as "%.*g" would: 0.5, -0.70710678, 1.3107e+05, 1e-15.
// False, with an empty text, when it does not fit.
bool NumberText(double value, int digits, char* buffer, int size);

#endif
