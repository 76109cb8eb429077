// The terminal and its interruptions on POSIX systems (Linux, macOS).
#include "driver/platform/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// A blank, then the rest of the screen from the column after it: tmux takes an erase from the
// screen's first column of its first row for a clear, and moves what the screen holds into its
// history (scroll-on-clear), where pieces of a reflowed line would stay.
const char kEraseBelow[] = " \x1b[J";

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

namespace {

// Whether both descriptors are one terminal device.
bool SameDevice(int a, int b)
{
    struct stat first = {};
    struct stat second = {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
           S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

// COLUMNS as a shell exports it, a plain count; kUnknownColumns otherwise.
int ColumnsOfTheEnvironment()
{
    const char* told = std::getenv("COLUMNS");
    if (told == nullptr || *told < '1' || *told > '9')
        return kUnknownColumns;
    char* end = nullptr;
    const long columns = std::strtol(told, &end, 10);
    return *end == '\0' && columns <= 4096 ? static_cast<int>(columns) : kUnknownColumns;
}

}  // namespace

bool SameTerminal(std::FILE* a, std::FILE* b)
{
    return isatty(fileno(a)) != 0 && SameDevice(fileno(a), fileno(b));
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col != 0)
        return size.ws_col;
    return isatty(fileno(stream)) != 0 ? ColumnsOfTheEnvironment() : kUnknownColumns;
}

// The interruptions and the stops. Their handlers run only on the drawing thread (every other
// thread of the phase blocks them), so they never run beside a write of the row: they erase
// what the row holds with write(2) alone and give the terminal its echo back; an interruption
// then writes the summary, puts back the default action and raises the signal again, a stop
// raises its signal with the default action and, continued, takes its handler back.
namespace {

// The signals whose default action ends the process: those a person or another process sends.
// The faults a program's own error raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) come on the thread that erred, beside a write of the row, and are left to their
// default action.
constexpr int kEndings[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,
#if defined(__linux__)
    SIGIO,     SIGPWR,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#endif
};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kEndingCount = sizeof kEndings / sizeof kEndings[0];
constexpr int kStopCount = sizeof kStops / sizeof kStops[0];
// Linux's real-time signals end the process too; their range is known only when running.
constexpr int kMostRealTime = 64;
constexpr int kMostCaught = kEndingCount + kStopCount + kMostRealTime;

int caughtSignals[kMostCaught];
int caughtCount = 0;
struct sigaction previous[kMostCaught];
bool caught[kMostCaught] = {};
sigset_t interruptions;
sigset_t previousMask;

std::FILE* rowStream = nullptr;
volatile std::sig_atomic_t rowFd = -1;
std::atomic<int> blanked{0};  // whether the row holds anything to erase: a text or a "^C"
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it without a lock");

// The summary: set before the handlers are installed, read by them.
volatile std::sig_atomic_t errorsFd = -1;
InterruptionSummary summary = nullptr;
void* summaryArgument = nullptr;
constexpr int kSummarySize = 256;

// The terminal's modes as they were before HoldEcho, and the descriptor they are set on.
termios typingModes;
volatile std::sig_atomic_t silencedFd = -1;

void WriteAll(int fd, const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Whether the terminal of fd is the process's to write and set: its group has it, or it is no
// controlling terminal of the process (tcgetpgrp then fails), whose writes stop no one.
// tcgetpgrp and getpgrp are calls a signal handler may make.
bool Ours(int fd)
{
    const pid_t holder = tcgetpgrp(fd);
    return holder < 0 || holder == getpgrp();
}

// The terminal's modes as they were before HoldEcho, while the process's group still has the
// terminal. A job sent to the background leaves them to the shell, which holds the terminal
// now: setting them from the background would stop the program (SIGTTOU).
void RestoreEcho()
{
    const int fd = silencedFd;
    if (fd < 0)
        return;
    if (Ours(fd))
        tcsetattr(fd, TCSANOW, &typingModes);
    silencedFd = -1;
}

// Erases what the row holds and gives the echo back, where the row is still the process's.
void LeaveTheRow()
{
    if (blanked.load() > 0 && rowFd >= 0 && Ours(rowFd)) {
        WriteAll(rowFd, "\r", 1);
        WriteAll(rowFd, kEraseBelow, sizeof kEraseBelow - 1);
        WriteAll(rowFd, "\r", 1);
    }
    RestoreEcho();
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    // Not blocked in its own handler: raised again there, the default action comes at once.
    action.sa_flags = SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void SetDefault(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

void LeaveAndEnd(int signal)
{
    LeaveTheRow();
    if (summary != nullptr && errorsFd >= 0) {
        char text[kSummarySize];
        const int length = summary(summaryArgument, text, kSummarySize);
        if (length > 0)
            WriteAll(errorsFd, text, static_cast<std::size_t>(length));
    }
    SetDefault(signal);
    raise(signal);
    _exit(128 + signal);
}

// The stop itself happens inside raise; the process goes on from there once continued, and
// the drawing thread takes the echo again at its next redraw.
void LeaveAndStop(int signal)
{
    const int saved = errno;
    LeaveTheRow();
    SetDefault(signal);
    raise(signal);
    Install(signal, LeaveAndStop);
    errno = saved;
}

bool IsStop(int signal)
{
    for (const int stop : kStops)
        if (signal == stop)
            return true;
    return false;
}

// Every signal caught in a phase: the endings, the real-time signals, the stops.
void ListCaught()
{
    caughtCount = 0;
    for (const int signal : kEndings)
        caughtSignals[caughtCount++] = signal;
#if defined(__linux__) && defined(SIGRTMIN)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && caughtCount < kMostCaught - kStopCount;
         ++signal)
        caughtSignals[caughtCount++] = signal;
#endif
    for (const int signal : kStops)
        caughtSignals[caughtCount++] = signal;
}

}  // namespace

void CatchInterruptions(const InterruptionHandling& handling)
{
    rowStream = handling.row;
    rowFd = handling.row != nullptr ? fileno(handling.row) : -1;
    blanked.store(handling.row != nullptr ? handling.blankFirst : 0);
    errorsFd = handling.errors != nullptr ? fileno(handling.errors) : -1;
    summary = handling.summary;
    summaryArgument = handling.argument;
    ListCaught();
    sigemptyset(&interruptions);
    for (int i = 0; i < caughtCount; ++i)
        sigaddset(&interruptions, caughtSignals[i]);
    pthread_sigmask(SIG_BLOCK, &interruptions, &previousMask);
    for (int i = 0; i < caughtCount; ++i) {
        const int signal = caughtSignals[i];
        // Only a signal left at its default: one ignored (nohup) or handled is the caller's.
        caught[i] = sigaction(signal, nullptr, &previous[i]) == 0 &&
                    (previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_DFL;
        if (caught[i])
            Install(signal, IsStop(signal) ? LeaveAndStop : LeaveAndEnd);
    }
}

void ReleaseInterruptions()
{
    for (int i = 0; i < caughtCount; ++i)
        if (caught[i])
            sigaction(caughtSignals[i], &previous[i], nullptr);
    // The drawing has ended: what is typed from here on, at the waits, is echoed again.
    RestoreEcho();
    blanked.store(0);
    rowFd = -1;
    rowStream = nullptr;
    errorsFd = -1;
    summary = nullptr;
    summaryArgument = nullptr;
    // A signal that came once the drawing thread had ended is taken now, as it would have been.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void TakeInterruptionsHere()
{
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

bool RowIsOurs()
{
    return rowFd < 0 || Ours(rowFd);
}

// Only the echo goes: the terminal still gathers typed lines, and Ctrl-C still interrupts.
void HoldEcho()
{
    const int fd = rowFd;
    if (fd < 0 || silencedFd >= 0 || !isatty(fd) || !Ours(fd))
        return;
    termios modes{};
    if (tcgetattr(fd, &modes) != 0 || (modes.c_lflag & (ECHO | ECHONL)) == 0)
        return;
    typingModes = modes;
    // Set before the modes change, so an interruption between the two restores them anyway.
    silencedFd = fd;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    // TCSANOW, not TCSAFLUSH: what was typed ahead stays for the reads that follow.
    tcsetattr(fd, TCSANOW, &modes);
}

// Straight to the descriptor where the stream has one, as the handler writes: the C library
// may keep part of a failed unbuffered write and send it again later, even at exit.
bool WriteRow(const char* bytes, int length, int blankWhile, int blankAfter)
{
    blanked.store(blankWhile);
    bool written = true;
    if (rowFd >= 0) {
        for (int at = 0; written && at < length;) {
            const ssize_t n = write(rowFd, bytes + at, static_cast<std::size_t>(length - at));
            written = n > 0 || (n < 0 && errno == EINTR);
            at += n > 0 ? static_cast<int>(n) : 0;
        }
    } else {
        written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), rowStream) ==
                      static_cast<std::size_t>(length) &&
                  !std::ferror(rowStream) && std::fflush(rowStream) == 0;
    }
    blanked.store(blankAfter);
    return written;
}
