// The tick, the terminal and the thread on POSIX systems (Linux, macOS).
#include "driver/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle::system), "pthread_t fits the handle");

namespace {

void* RunBody(void* handle)
{
    ThreadHandle& thread = *static_cast<ThreadHandle*>(handle);
    thread.body(thread.argument);
    return nullptr;
}

}  // namespace

bool StartThread(ThreadHandle& thread, void (*body)(void* argument), void* argument)
{
    thread.body = body;
    thread.argument = argument;
    pthread_t id;
    if (pthread_create(&id, nullptr, RunBody, &thread) != 0)
        return false;
    std::memcpy(thread.system, &id, sizeof id);
    return true;
}

void JoinThread(ThreadHandle& thread)
{
    pthread_t id;
    std::memcpy(&id, thread.system, sizeof id);
    pthread_join(id, nullptr);
}

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

// Linux's CLOCK_BOOTTIME counts from the system's start through suspends, as Windows'
// GetTickCount does; macOS's CLOCK_MONOTONIC does the same. Neither follows the wall clock.
std::uint32_t TickCount()
{
    timespec now{};
#if defined(CLOCK_BOOTTIME)
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
#endif
        clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // keeps the count modulo 2^32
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
// with write(2) alone, puts back the default action and raises the signal again.
namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kInterruptions / sizeof kInterruptions[0];

// "\r" and as many blanks as any row the line is drawn on needs.
constexpr int kMostBlanked = 256;
char blankRow[1 + kMostBlanked];

std::FILE* rowStream = nullptr;
volatile std::sig_atomic_t rowFd = -1;
std::atomic<int> blanked{0};  // the columns the handler blanks
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it without a lock");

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

void BlankRowAndEnd(int signal)
{
    const int columns = blanked.load();
    if (columns > 0 && rowFd >= 0) {
        WriteAll(rowFd, blankRow, 1 + static_cast<std::size_t>(columns));
        WriteAll(rowFd, "\r", 1);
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

}  // namespace

void CatchInterruptions(std::FILE* terminal)
{
    blankRow[0] = '\r';
    std::memset(blankRow + 1, ' ', kMostBlanked);
    rowStream = terminal;
    rowFd = fileno(terminal);
    blanked.store(0);
    sigemptyset(&interruptions);
    for (const int signal : kInterruptions)
        sigaddset(&interruptions, signal);
    pthread_sigmask(SIG_BLOCK, &interruptions, &previousMask);
    for (int i = 0; i < kCount; ++i) {
        caught[i] = sigaction(kInterruptions[i], nullptr, &previous[i]) == 0 &&
                    (previous[i].sa_flags & SA_SIGINFO) == 0 &&
                    previous[i].sa_handler == SIG_DFL;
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
    blanked.store(0);
    rowFd = -1;
    rowStream = nullptr;
    // A signal that came once the drawing thread had ended is taken now, as it would have been.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void TakeInterruptionsHere()
{
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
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
