// The second thread on Windows.
#include "driver/platform/thread.h"

#include <cstdint>
#include <cstring>

#include <process.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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
