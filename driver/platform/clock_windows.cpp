// The millisecond counter on Windows: the kernel's own.
#include "driver/platform/clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::uint32_t TickCount()
{
    return GetTickCount();
}
