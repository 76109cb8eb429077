// The terminal and its interruptions on POSIX systems (Linux, macOS).
#include "driver/platform/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return kUnknownColumns;
    return size.ws_col;
}

// The interruptions. Their handler runs only on the drawing thread (every other thread of the
// phase blocks them), so it never runs beside a write of the row: it blanks what the row holds
// with write(2) alone, gives the terminal its echo back, writes the summary, puts back the
// default action and raises the signal again.
namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kInterruptions / sizeof kInterruptions[0];

// "\r" and as many blanks as any row the line is drawn on needs.
char blankRow[1 + kMostBlanked];

std::FILE* rowStream = nullptr;
volatile std::sig_atomic_t rowFd = -1;
std::atomic<int> blanked{0};  // the columns the handler blanks
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it without a lock");

// The summary: set before the handler is installed, read by it.
volatile std::sig_atomic_t errorsFd = -1;
InterruptionSummary summary = nullptr;
void* summaryArgument = nullptr;
constexpr int kSummarySize = 256;

// The terminal's modes as they were before SilenceEcho, and the descriptor they are set on.
termios typingModes;
volatile std::sig_atomic_t silencedFd = -1;

struct sigaction previous[kCount];
bool caught[kCount] = {};
sigset_t interruptions;
sigset_t previousMask;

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

// The terminal's modes as they were before SilenceEcho, while the program's group still has
// the terminal. A job sent to the background mid-phase leaves them to the shell, which holds
// the terminal now: setting them from the background would stop the program (SIGTTOU).
// tcgetpgrp, getpgrp and tcsetattr are calls a signal handler may make.
void RestoreEcho()
{
    const int fd = silencedFd;
    if (fd < 0)
        return;
    if (tcgetpgrp(fd) == getpgrp())
        tcsetattr(fd, TCSANOW, &typingModes);
    silencedFd = -1;
}

void BlankRowAndEnd(int signal)
{
    const int columns = blanked.load();
    if (columns > 0 && rowFd >= 0) {
        WriteAll(rowFd, blankRow, 1 + static_cast<std::size_t>(columns));
        WriteAll(rowFd, "\r", 1);
    }
    RestoreEcho();
    if (summary != nullptr && errorsFd >= 0) {
        char text[kSummarySize];
        const int length = summary(summaryArgument, text, kSummarySize);
        if (length > 0)
            WriteAll(errorsFd, text, static_cast<std::size_t>(length));
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Installed with SA_NODEFER, the signal is not blocked here: raised again, its default
    // action ends the process at once.
    raise(signal);
    _exit(128 + signal);
}

// Whether both descriptors are one terminal device.
bool SameTerminal(int a, int b)
{
    struct stat first = {};
    struct stat second = {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
           S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

void CatchInterruptions(const InterruptionHandling& handling)
{
    blankRow[0] = '\r';
    std::memset(blankRow + 1, ' ', kMostBlanked);
    rowStream = handling.row;
    rowFd = handling.row != nullptr ? fileno(handling.row) : -1;
    const int first = handling.row != nullptr ? handling.blankFirst : 0;
    blanked.store(first < kMostBlanked ? first : kMostBlanked);
    errorsFd = handling.errors != nullptr ? fileno(handling.errors) : -1;
    summary = handling.summary;
    summaryArgument = handling.argument;
    sigemptyset(&interruptions);
    for (const int signal : kInterruptions)
        sigaddset(&interruptions, signal);
    pthread_sigmask(SIG_BLOCK, &interruptions, &previousMask);
    for (int i = 0; i < kCount; ++i) {
        caught[i] = sigaction(kInterruptions[i], nullptr, &previous[i]) == 0 &&
                    (previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_DFL;
        if (!caught[i])
            continue;
        struct sigaction action {};
        action.sa_handler = BlankRowAndEnd;
        action.sa_flags = SA_NODEFER;
        sigemptyset(&action.sa_mask);
        caught[i] = sigaction(kInterruptions[i], &action, nullptr) == 0;
    }
}

void ReleaseInterruptions()
{
    for (int i = 0; i < kCount; ++i)
        if (caught[i])
            sigaction(kInterruptions[i], &previous[i], nullptr);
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

// Only the echo goes: the terminal still gathers typed lines, and Ctrl-C still interrupts. A
// process in the background leaves the terminal's modes alone, as changing them would stop it.
void SilenceEcho(std::FILE* input)
{
    const int fd = input != nullptr ? fileno(input) : -1;
    if (fd < 0 || rowFd < 0 || silencedFd >= 0 || !isatty(fd) || !SameTerminal(fd, rowFd) ||
        tcgetpgrp(fd) != getpgrp())
        return;
    termios modes{};
    if (tcgetattr(fd, &modes) != 0 || (modes.c_lflag & (ECHO | ECHONL)) == 0)
        return;
    typingModes = modes;
    // Set before the modes change, so an interruption between the two restores them anyway.
    silencedFd = fd;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    // TCSANOW, not TCSAFLUSH: what was typed ahead stays for the waits that follow.
    tcsetattr(fd, TCSANOW, &modes);
}

// Straight to the descriptor where the stream has one, as the handler writes: the C library
// may keep part of a failed unbuffered write and send it again later, even at exit.
bool WriteRow(const char* bytes, int length, int blankWhile, int blankAfter)
{
    const auto bound = [](int columns) { return columns < kMostBlanked ? columns : kMostBlanked; };
    blanked.store(bound(blankWhile));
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
    blanked.store(bound(blankAfter));
    return written;
}
