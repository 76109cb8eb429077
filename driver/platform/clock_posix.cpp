// The millisecond counter on POSIX systems (Linux, macOS).
#include "driver/platform/clock.h"

#include <time.h>

// Linux's CLOCK_BOOTTIME counts from the system's start through suspends, as Windows'
// GetTickCount does; macOS's CLOCK_MONOTONIC does the same. Neither follows the wall clock.
std::uint32_t TickCount()
{
    timespec now{};
#if defined(CLOCK_BOOTTIME)
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
#endif
        clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // keeps the count modulo 2^32
}
