// The millisecond clock the timed phases are read by: clock.cpp the elapsed-time arithmetic,
// clock_posix.cpp and clock_windows.cpp each system's counter.
#ifndef DRIVER_PLATFORM_CLOCK_H
#define DRIVER_PLATFORM_CLOCK_H

#include <cstdint>

// Milliseconds since the system started, as an unsigned 32-bit count that wraps around; setting
// the wall clock does not move it.
std::uint32_t TickCount();

// Seconds between two tick readings, true across a wrap of the counter, held as a float.
float ElapsedSeconds(std::uint32_t start, std::uint32_t end);

#endif
