// The memory check, the terminal test and the thread on Windows.
#include "driver/platform.h"

#include <cstring>

#include <io.h>
#include <process.h>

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

static_assert(sizeof(HANDLE) <= sizeof(ThreadHandle::system), "a HANDLE fits the handle");

namespace {

unsigned __stdcall RunBody(void* handle)
{
    ThreadHandle& thread = *static_cast<ThreadHandle*>(handle);
    thread.body(thread.argument);
    return 0;
}

}  // namespace

bool StartThread(ThreadHandle& thread, void (*body)(void* argument), void* argument)
{
    thread.body = body;
    thread.argument = argument;
    // _beginthreadex, not CreateThread, so the C runtime is set up for the new thread.
    const std::uintptr_t started = _beginthreadex(nullptr, 0, RunBody, &thread, 0, nullptr);
    if (started == 0)
        return false;
    const HANDLE id = reinterpret_cast<HANDLE>(started);
    std::memcpy(thread.system, &id, sizeof id);
    return true;
}

void JoinThread(ThreadHandle& thread)
{
    HANDLE id;
    std::memcpy(&id, thread.system, sizeof id);
    WaitForSingleObject(id, INFINITE);
    CloseHandle(id);
}
