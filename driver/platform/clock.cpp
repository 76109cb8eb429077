// The elapsed time between two readings of the millisecond counter.
#include "driver/platform/clock.h"

float ElapsedSeconds(std::uint32_t start, std::uint32_t end)
{
    // Unsigned subtraction is modulo 2^32, so a wrap between the readings cancels out.
    const std::uint32_t d = end - start;
    return static_cast<float>(static_cast<double>(d) / 1000.0);
}
