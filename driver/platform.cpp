// The clock and the number text the console benchmark is built on.
#include "driver/platform.h"

#include <charconv>
#include <chrono>

#include <sys/sysinfo.h>

std::uint32_t TickCount()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<std::uint32_t>(ms);  // keeps the count modulo 2^32
}

float ElapsedSeconds(std::uint32_t start, std::uint32_t end)
{
    // Unsigned subtraction is modulo 2^32, so a wrap between the readings cancels out.
    const std::uint32_t d = end - start;
    return static_cast<float>(static_cast<double>(d) / 1000.0);
}

bool MemoryCanHold(std::uint64_t bytes)
{
    struct sysinfo machine {};
    if (sysinfo(&machine) != 0)
        return true;  // nothing known: let the allocation itself decide
    const std::uint64_t total =
        (static_cast<std::uint64_t>(machine.totalram) + machine.totalswap) * machine.mem_unit;
    return bytes <= total;
}

bool NumberText(double value, int digits, char* buffer, int size)
{
    if (size <= 0)
        return false;
    const auto result = std::to_chars(buffer, buffer + size - 1, value,
                                      std::chars_format::general, digits);
    if (result.ec != std::errc()) {
        buffer[0] = '\0';
        return false;
    }
    *result.ptr = '\0';
    return true;
}
