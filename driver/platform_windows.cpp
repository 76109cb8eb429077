// The memory check and the terminal test on Windows.
#include "driver/platform.h"

#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Windows commits every allocation when it is made, against the page file and physical
// memory together, so what can still be committed is what the process can really use. The
// address space left bounds a 32-bit process too.
bool MemoryCanHold(std::uint64_t bytes)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return true;  // nothing known: let the allocation itself decide
    const std::uint64_t room =
        status.ullAvailPageFile < status.ullAvailVirtual ? status.ullAvailPageFile
                                                         : status.ullAvailVirtual;
    return bytes <= room;
}

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}
