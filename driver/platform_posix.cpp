// The terminal test on POSIX systems (Linux, macOS).
#include "driver/platform.h"

#include <unistd.h>

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}
