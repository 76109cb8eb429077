// The millisecond tick, the elapsed-time arithmetic, the memory check, the terminal test and
// width, and the significant-digit number text.
#include "driver/platform/clock.h"
#include "driver/platform/memory.h"
#include "driver/platform/number_text.h"
#include "driver/platform/terminal.h"
#include "driver/platform/thread.h"
#include "one_block.h"
#include "temporary_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include "child_end.h"
#include "openpty.h"
#define DCT_HAVE_PTY 1
#elif defined(__APPLE__)
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#include "openpty.h"
#define DCT_HAVE_PTY 1
#elif defined(_WIN32)
#if !defined(NOMINMAX)
#define NOMINMAX  // std::numeric_limits<...>::max() below
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "address_sanitizer.h"

namespace {

std::string Text(double value, int digits)
{
    char buffer[256];
    EXPECT_TRUE(NumberText(value, digits, buffer, sizeof buffer));
    return buffer;
}

void CountUp(void* runs)
{
    ++*static_cast<int*>(runs);
}

#if defined(__linux__)
void Rest(void*)
{
}
#endif

}  // namespace

TEST(NumberText, WritesTheGivenNumberOfSignificantDigits)
{
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.0, 5, "0"},
        {1.0, 5, "1"},
        {7.0, 5, "7"},
        {0.5, 8, "0.5"},
        {1.5, 8, "1.5"},
        {-0.70710678118654757, 8, "-0.70710678"},
        {-3.15432202, 8, "-3.154322"},
        {-0.22417076458, 8, "-0.22417076"},
        {-8.8817841970012523e-16, 8, "-8.8817842e-16"},
        {1e-15, 8, "1e-15"},
        {99999.0, 5, "99999"},
        {131071.0, 5, "1.3107e+05"},
        {65535.0, 5, "65535"},
        {1048575.0, 5, "1.0486e+06"},
        {1023.5, 8, "1023.5"},
        {static_cast<double>(0.016f), 8, "0.016000001"},
        {static_cast<double>(0.0f), 8, "0"},
        {-0.0, 8, "-0"},
        {1e300, 8, "1e+300"},
        {std::numeric_limits<double>::infinity(), 8, "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(c.value, c.digits), c.text);
    }
}

TEST(NumberText, ReportsABufferTooSmallWithAnEmptyText)
{
    char buffer[4] = "xyz";
    EXPECT_FALSE(NumberText(-0.70710678118654757, 8, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(NumberText(0.5, 8, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "0.5");
    EXPECT_FALSE(NumberText(1.0, 8, buffer, 0));
}

TEST(ElapsedSeconds, GivesTheTrueDifferenceAcrossAWrapOfTheCounter)
{
    const std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
    const struct {
        std::uint32_t start, end;
        float seconds;
    } cases[] = {
        {0, 0, 0.0f},           {1000, 1016, 0.016f},
        {top - 5, 10, 0.016f},  // just below 2^32, then just above
        {top, 0, 0.001f},       {4294000000u, 33000u, 1000.296f},
        {0, top, 4294967.295f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
        EXPECT_EQ(ElapsedSeconds(c.start, c.end), c.seconds);
    }
}

// What is printed is the float, widened: 16 ms shows as 0.016000001, not 0.016.
TEST(ElapsedSeconds, IsKeptAsAFloat)
{
    EXPECT_EQ(Text(ElapsedSeconds(0, 16), 8), "0.016000001");
    EXPECT_EQ(Text(ElapsedSeconds(0, 1500), 8), "1.5");
}

TEST(TickCount, CountsMilliseconds)
{
    const std::uint32_t before = TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t elapsed = TickCount() - before;
    EXPECT_GE(elapsed, 29u);  // both readings are cut down to whole milliseconds
    EXPECT_LT(elapsed, 30000u);
}

// The tick is the system's count of milliseconds since it started, modulo 2^32, as the system
// itself tells it; a tick taken from the wall clock would be off by years, modulo 2^32 almost
// never within a second.
TEST(TickCount, IsTheSystemsMillisecondsSinceItStarted)
{
    std::uint64_t sinceStartMs = 0;
#if defined(__linux__)
    std::FILE* uptime = std::fopen("/proc/uptime", "r");
    ASSERT_NE(uptime, nullptr);
    double seconds = 0;
    ASSERT_EQ(std::fscanf(uptime, "%lf", &seconds), 1);
    std::fclose(uptime);
    sinceStartMs = static_cast<std::uint64_t>(seconds * 1000.0);
#elif defined(_WIN32)
    sinceStartMs = GetTickCount64();
#elif defined(__APPLE__)
    timespec now{};
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &now), 0);
    sinceStartMs = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                   static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
#else
    GTEST_SKIP() << "no way known here to ask the system for its time since start";
#endif
    const std::uint32_t tick = TickCount();
    const auto apart = static_cast<std::int32_t>(tick - static_cast<std::uint32_t>(sinceStartMs));
    EXPECT_LT(std::abs(apart), 2000) << "tick " << tick << ", system " << sinceStartMs << " ms";
}

TEST(MemoryCanHold, RefusesWhatNoMachineHolds)
{
    EXPECT_TRUE(MemoryCanHold(0));
    EXPECT_TRUE(MemoryCanHold(1 << 20));
    EXPECT_FALSE(MemoryCanHold(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_FALSE(MemoryCanHold(1ull << 62));  // 4 EiB
}

// A program that prints a prompt only to a person, or a progress line, asks this; a file or a
// pipe in place of the console must say no.
TEST(IsTerminal, TellsATerminalFromAFileAndAPipe)
{
    std::FILE* file = TemporaryStream();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(IsTerminal(file));
    std::fclose(file);
#if defined(DCT_HAVE_PTY)
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::FILE* reading = fdopen(pipeEnds[0], "r");
    ASSERT_NE(reading, nullptr);
    EXPECT_FALSE(IsTerminal(reading));
    std::fclose(reading);
    close(pipeEnds[1]);

    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    std::FILE* console = fdopen(terminal, "w");
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(IsTerminal(console));
    std::fclose(console);
    close(controller);
#else
    GTEST_SKIP() << "the pipe and terminal cases use POSIX pipes and pseudo-terminals";
#endif
}

// The null device is a character device, as a terminal is, yet no one sees what it is given.
TEST(IsTerminal, SaysNoToTheNullDevice)
{
#if defined(_WIN32)
    std::FILE* null = std::fopen("NUL", "w");
#else
    std::FILE* null = std::fopen("/dev/null", "w");
#endif
    ASSERT_NE(null, nullptr);
    EXPECT_FALSE(IsTerminal(null));
    std::fclose(null);
}

// The width is read afresh at every call, so a resize between two redraws is seen; a terminal
// that tells none has the COLUMNS the environment gives, a plain count, and a file none.
TEST(TerminalColumns, ReadsTheWidthAsItIsNowAndCOLUMNSWhenUntold)
{
    std::FILE* file = TemporaryStream();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(TerminalColumns(file), kUnknownColumns);
#if defined(DCT_HAVE_PTY)
    const char* before = std::getenv("COLUMNS");
    const std::string kept = before != nullptr ? before : "";
    setenv("COLUMNS", "33", 1);
    EXPECT_EQ(TerminalColumns(file), kUnknownColumns) << "a file is no terminal";
#endif
    std::fclose(file);
#if defined(DCT_HAVE_PTY)
    int controller = -1, terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    std::FILE* console = fdopen(terminal, "w");
    const struct {
        unsigned short columns;
        const char* environment;  // COLUMNS, or unset
        int told;
    } cases[] = {
        {37, "33", 37},  {120, nullptr, 120}, {20, "33", 20},        {0, "33", 33},
        {0, nullptr, 0}, {0, "33x", 0},       {0, "-5", 0},          {0, "", 0},
        {0, "0", 0},     {0, "4096", 4096},   {0, "99999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, COLUMNS " +
                     (c.environment != nullptr ? c.environment : "unset"));
        if (c.environment != nullptr)
            setenv("COLUMNS", c.environment, 1);
        else
            unsetenv("COLUMNS");
        winsize size{};
        size.ws_row = 24;
        size.ws_col = c.columns;
        ASSERT_EQ(ioctl(controller, TIOCSWINSZ, &size), 0);
        EXPECT_EQ(TerminalColumns(console), c.told);
    }
    std::fclose(console);
    close(controller);
    if (before != nullptr)
        setenv("COLUMNS", kept.c_str(), 1);
    else
        unsetenv("COLUMNS");
#endif
}

// Whoever embeds the dialogue may set a locale whose decimal point is a comma; the text keeps
// its point.
TEST(NumberText, KeepsItsDecimalPointInAnyLocale)
{
    const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany"};
    const char* set = nullptr;
    for (const char* name : names)
        if (set == nullptr)
            set = std::setlocale(LC_NUMERIC, name);
    if (set == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string half = Text(0.5, 8);
    const std::string root = Text(-0.70710678118654757, 8);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(half, "0.5");
    EXPECT_EQ(root, "-0.70710678");
}

TEST(StartThread, RunsTheBodyOnceBeforeJoinReturns)
{
    int runs = 0;
    ThreadHandle thread;
    ASSERT_TRUE(StartThread(thread, CountUp, &runs));
    JoinThread(thread);
    EXPECT_EQ(runs, 1);
}

// A system with no thread to give is answered with false, where std::thread would end the
// process. A child limits its own address space to what it already maps, so no new thread
// stack fits, and exits with 0 once StartThread has said false, 1 if it never did.
TEST(StartThread, IsFalseWhenNoThreadCanBeHad)
{
#if defined(__linux__)
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer maps its own memory for every new thread";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(3);
        std::fclose(statm);
        const rlim_t used = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE);
        const rlimit limit{used + (1 << 20), used + (1 << 20)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
        // An emulator that accepts the limit and ignores it lets this mapping through.
        const int anonymous = MAP_PRIVATE | MAP_ANONYMOUS;
        if (mmap(nullptr, 64 << 20, PROT_READ | PROT_WRITE, anonymous, -1, 0) != MAP_FAILED)
            _exit(2);
        // A stack that an earlier thread of this process left behind may be taken again, so
        // threads are started, and never joined, until one cannot be.
        static ThreadHandle threads[64];
        for (ThreadHandle& thread : threads)
            if (!StartThread(thread, Rest, nullptr))
                _exit(0);
        _exit(1);
    }
    const ChildEnd end = WaitForChild(child);
    ASSERT_GE(end.status, 0) << "the child did not exit normally";
    if (end.status == 2)
        GTEST_SKIP() << "the address-space limit is not enforced here (an emulator)";
    EXPECT_EQ(end.status, 0);
#else
    GTEST_SKIP() << "the address space is limited with a Linux call";
#endif
}
