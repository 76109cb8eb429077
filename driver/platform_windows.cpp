// The memory check, the tick, the terminal and the thread on Windows.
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

std::uint32_t TickCount()
{
    return GetTickCount();
}

namespace {

// The console the stream writes to, or null when it is a file, a pipe or no console at all.
HANDLE ConsoleOf(std::FILE* stream)
{
    const int fd = stream != nullptr ? _fileno(stream) : -1;
    const std::intptr_t handle = fd >= 0 ? _get_osfhandle(fd) : -1;
    return handle == -1 ? nullptr : reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// The console wraps at its screen buffer's width; the window may show fewer of its columns.
int TerminalColumns(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = ConsoleOf(stream);
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info))
        return kUnknownColumns;
    const int window = info.srWindow.Right - info.srWindow.Left + 1;
    const int columns = window < info.dwSize.X ? window : info.dwSize.X;
    return columns > 0 ? columns : kUnknownColumns;
}

// The interruptions. Windows calls a console's control handler on a thread of its own, so the
// row's writes and the handler's blanking take turns under one lock; once the handler has
// blanked the row nothing more is written, and the default handler it passes the event on to
// ends the process with STATUS_CONTROL_C_EXIT, as it does without it.
namespace {

SRWLOCK rowLock = SRWLOCK_INIT;
std::FILE* rowStream = nullptr;
int blanked = 0;           // the columns the handler blanks
bool interrupted = false;  // the row is blank for good

BOOL WINAPI BlankRow(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    AcquireSRWLockExclusive(&rowLock);
    if (rowStream != nullptr && !interrupted && blanked > 0) {
        std::fputc('\r', rowStream);
        for (int i = 0; i < blanked; ++i)
            std::fputc(' ', rowStream);
        std::fputc('\r', rowStream);
        std::fflush(rowStream);
    }
    interrupted = true;
    ReleaseSRWLockExclusive(&rowLock);
    return FALSE;
}

}  // namespace

void CatchInterruptions(std::FILE* terminal)
{
    AcquireSRWLockExclusive(&rowLock);
    rowStream = terminal;
    blanked = 0;
    interrupted = false;
    ReleaseSRWLockExclusive(&rowLock);
    SetConsoleCtrlHandler(BlankRow, TRUE);
}

void ReleaseInterruptions()
{
    SetConsoleCtrlHandler(BlankRow, FALSE);
    AcquireSRWLockExclusive(&rowLock);
    rowStream = nullptr;
    blanked = 0;
    ReleaseSRWLockExclusive(&rowLock);
}

void TakeInterruptionsHere()
{
}

bool WriteRow(const char* bytes, int length, int blankWhile, int blankAfter)
{
    (void)blankWhile;  // the handler waits for the write to end
    AcquireSRWLockExclusive(&rowLock);
    bool written = true;
    if (!interrupted && rowStream != nullptr) {
        written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), rowStream) ==
                      static_cast<std::size_t>(length) &&
                  !std::ferror(rowStream) && std::fflush(rowStream) == 0;
        blanked = blankAfter;
    }
    ReleaseSRWLockExclusive(&rowLock);
    return written;
}
