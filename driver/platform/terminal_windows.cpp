// The terminal and its interruptions on Windows: the console.
#include "driver/platform/terminal.h"

#include <cstdint>
#include <cstring>

#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The system's handle of the file, pipe, device or console the stream writes to; null when it
// has none.
HANDLE HandleOf(std::FILE* stream)
{
    const int fd = stream != nullptr ? _fileno(stream) : -1;
    const std::intptr_t handle = fd >= 0 ? _get_osfhandle(fd) : -1;
    return handle == -1 ? nullptr : reinterpret_cast<HANDLE>(handle);
}

// Writes bytes with one call of the system, so that a console draws them as one change: the C
// runtime writes an unbuffered stream such as stderr a byte or two at a time. Whatever the
// stream holds is flushed first, and a failure it met before counts as this write's.
bool WriteWhole(std::FILE* stream, const char* bytes, int length)
{
    const HANDLE handle = HandleOf(stream);
    DWORD written = 0;
    return std::fflush(stream) == 0 && !std::ferror(stream) && handle != nullptr &&
           WriteFile(handle, bytes, static_cast<DWORD>(length), &written, nullptr) != 0 &&
           written == static_cast<DWORD>(length);
}

}  // namespace

// Without virtual terminal processing a console prints an escape sequence as text.
const char kEraseBelow[] = "";

// A console, where a person sees the line: _isatty says yes to any character device, the null
// device NUL and a serial port among them.
bool IsTerminal(std::FILE* stream)
{
    DWORD mode = 0;
    const HANDLE handle = HandleOf(stream);
    return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// A process has one console at most: two streams that are consoles are that one.
bool SameTerminal(std::FILE* a, std::FILE* b)
{
    return IsTerminal(a) && IsTerminal(b);
}

// The console wraps at its screen buffer's width; the window may show fewer of its columns.
int TerminalColumns(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = HandleOf(stream);
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info))
        return kUnknownColumns;
    const int window = info.srWindow.Right - info.srWindow.Left + 1;
    const int columns = window < info.dwSize.X ? window : info.dwSize.X;
    return columns > 0 ? columns : kUnknownColumns;
}

// The interruptions. Windows calls a console's control handler on a thread of its own, so the
// row's writes and the handler's blanking take turns under one lock; once the handler has
// blanked the row and written the summary nothing more is written, and the default handler it
// passes the event on to ends the process with STATUS_CONTROL_C_EXIT, as it does without it.
// A process started with Ctrl-C ignored is never called for it.
namespace {

SRWLOCK rowLock = SRWLOCK_INIT;
std::FILE* rowStream = nullptr;
int blanked = 0;           // the columns the handler blanks
bool interrupted = false;  // the row is blank for good
std::FILE* errors = nullptr;
InterruptionSummary summary = nullptr;
void* summaryArgument = nullptr;
constexpr int kSummarySize = 256;

BOOL WINAPI BlankRow(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    AcquireSRWLockExclusive(&rowLock);
    if (rowStream != nullptr && !interrupted && blanked > 0) {
        // In one write, as the row's own, not a byte at a time.
        char bytes[kMostBlanked + 2];
        const int count = blanked < kMostBlanked ? blanked : kMostBlanked;
        bytes[0] = '\r';
        std::memset(bytes + 1, ' ', static_cast<std::size_t>(count));
        bytes[count + 1] = '\r';
        WriteWhole(rowStream, bytes, count + 2);
    }
    if (!interrupted && summary != nullptr && errors != nullptr) {
        char text[kSummarySize];
        const int length = summary(summaryArgument, text, kSummarySize);
        if (length > 0) {
            std::fwrite(text, 1, static_cast<std::size_t>(length), errors);
            std::fflush(errors);
        }
    }
    interrupted = true;
    ReleaseSRWLockExclusive(&rowLock);
    return FALSE;
}

}  // namespace

void CatchInterruptions(const InterruptionHandling& handling)
{
    AcquireSRWLockExclusive(&rowLock);
    rowStream = handling.row;
    blanked = handling.row != nullptr ? handling.blankFirst : 0;
    interrupted = false;
    errors = handling.errors;
    summary = handling.summary;
    summaryArgument = handling.argument;
    ReleaseSRWLockExclusive(&rowLock);
    SetConsoleCtrlHandler(BlankRow, TRUE);
}

void ReleaseInterruptions()
{
    SetConsoleCtrlHandler(BlankRow, FALSE);
    AcquireSRWLockExclusive(&rowLock);
    rowStream = nullptr;
    blanked = 0;
    errors = nullptr;
    summary = nullptr;
    summaryArgument = nullptr;
    ReleaseSRWLockExclusive(&rowLock);
}

void TakeInterruptionsHere()
{
}

// A console has no jobs: the row is always the process's own.
bool RowIsOurs()
{
    return true;
}

// The console echoes what is typed only while a read takes it, so a line typed ahead during a
// phase is echoed at the wait that reads it, where the row is gone already.
void HoldEcho()
{
}

bool WriteRow(const char* bytes, int length, int blankWhile, int blankAfter)
{
    (void)blankWhile;  // the handler waits for the write to end
    AcquireSRWLockExclusive(&rowLock);
    bool written = true;
    if (!interrupted && rowStream != nullptr) {
        written = WriteWhole(rowStream, bytes, length);
        blanked = blankAfter;
    }
    ReleaseSRWLockExclusive(&rowLock);
    return written;
}
