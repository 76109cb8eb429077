// Runs of the real program in a limited address space: memory that runs out is answered with
// "Not enough memory for Array" and status 1, never a crash and never a coefficient.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "address_sanitizer.h"
#include "byte_sizes.h"
#include "program_text.h"
#include "run_program.h"

namespace {

constexpr char kSanitizerReason[] =
    "AddressSanitizer maps terabytes of shadow memory at start, so no address-space limit "
    "that stops the arrays lets the program start at all";

#if defined(_WIN32)

const char* LimitSkipReason()
{
    return kAddressSanitizer
               ? kSanitizerReason
               : "an address-space limit is set with setrlimit, which Windows does not have";
}

bool SetVariable(const char* name, const char* value)
{
    return _putenv_s(name, value) == 0;
}

void UnsetVariable(const char* name)
{
    _putenv_s(name, "");
}

#else

// Whether a process here is held to an address-space limit it is given. qemu-user accepts the
// limit and ignores it: every run would then complete, and the page-by-page search would run
// for minutes. A child under a limit of 256 MiB asks for a mapping of 1 GiB: a fork of this
// process, no program to run, so not through RunProgram.
bool AddressSpaceLimitHolds()
{
    const pid_t child = fork();
    if (child == 0) {
        constexpr rlim_t kLimit = rlim_t{256} << 20;
        const rlimit limit{kLimit, kLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        void* probe = mmap(nullptr, std::size_t{1} << 30, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        _exit(probe == MAP_FAILED ? 0 : 1);
    }
    return child > 0 && WaitForChild(child).status == 0;
}

// Why these tests cannot run here, or nullptr when they can.
const char* LimitSkipReason()
{
    if (kAddressSanitizer)
        return kSanitizerReason;
    static const bool holds = AddressSpaceLimitHolds();
    if (!holds)
        return "an address-space limit is accepted here but not kept (as under qemu-user), so "
               "every run would go on to a complete one";
    return nullptr;
}

bool SetVariable(const char* name, const char* value)
{
    return setenv(name, value, 1) == 0;
}

void UnsetVariable(const char* name)
{
    unsetenv(name);
}

#endif

constexpr unsigned long long kPage = 4096;

const std::string kPrompts = "Length of Array:\nNumber of repeats (from 5000 to 500000):\n";
const std::string kNoMemory = "\nNot enough memory for Array\n\nPush Enter for Exit\n";
const std::string kCompleteEnd = " s.\n\nPush Enter for Exit\n";

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Answers(std::int32_t N, std::int32_t Cycle)
{
    return std::to_string(N) + "\n" + std::to_string(Cycle) + "\n\n\n\n";
}

// The smallest address space, to within 64 KiB, in which a run at N = 2 completes: what the
// program needs before any array of size. Measured, since it depends on the libraries loaded.
unsigned long long MeasureBaseline()
{
    unsigned long long fails = 0;
    unsigned long long runs = 1024 * kMiB;
    while (runs - fails > 64 * 1024) {
        const unsigned long long middle = fails + (runs - fails) / 2;
        const ProgramRun run = RunProgram(DCT_BENCHMARK_PATH, Answers(2, 0), middle);
        if (run.status == 0 && EndsWith(run.output, "Push Enter for Exit\n"))
            runs = middle;
        else
            fails = middle;
    }
    return runs;
}

unsigned long long Baseline()
{
    static const unsigned long long baseline = MeasureBaseline();
    return baseline;
}

// Where a run under a limit stopped, told by its output alone.
enum class Outcome { NoStart, LineBuffer, Arrays, SlowScratch, FastScratch, Complete, Other };

const char* Name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoStart: return "did not start";
    case Outcome::LineBuffer: return "line buffer did not fit";
    case Outcome::Arrays: return "arrays did not fit";
    case Outcome::SlowScratch: return "slow scratch did not fit";
    case Outcome::FastScratch: return "fast scratch did not fit";
    case Outcome::Complete: return "complete";
    case Outcome::Other: return "something else";
    }
    return "";
}

Outcome OutcomeOf(const ProgramRun& run)
{
    const std::string phaseFailed = "Start computing\n" + kNoMemory;
    if (run.output.empty() && run.status == 127)
        return Outcome::NoStart;  // the loader could not map the libraries
    if (run.status == 1 && run.output == kNoMemory)
        return Outcome::LineBuffer;
    if (run.status == 1 && run.output == kPrompts + kNoMemory)
        return Outcome::Arrays;
    if (run.status == 1 && EndsWith(run.output, "Push Enter for make Slow DCT\n" + phaseFailed))
        return Outcome::SlowScratch;
    if (run.status == 1 && EndsWith(run.output, "Push Enter for make Fast DCT\n" + phaseFailed))
        return Outcome::FastScratch;
    if (run.status == 0 && EndsWith(run.output, kCompleteEnd))
        return Outcome::Complete;
    return Outcome::Other;
}

}  // namespace

// N = 2^21: each array takes 16 MiB, so limits half an array apart leave no doubt about
// which acquisition is the first that fails.
TEST(MemoryLimit, AnswersArraysThatDoNotFitWithNotEnoughMemory)
{
    if (const char* why = LimitSkipReason())
        GTEST_SKIP() << why;
    constexpr unsigned long long kArray = 16 * kMiB;
    const struct {
        const char* name;
        std::int32_t N;
        unsigned long long room;  // address space past the baseline
    } cases[] = {
        {"LinearArray does not fit", 1 << 21, kArray / 2},
        {"SlowArray does not fit", 1 << 21, 3 * kArray / 2},
        {"FastArray does not fit", 1 << 21, 5 * kArray / 2},
        {"N = 2^30, 8 GiB an array", 1 << 30, 64 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run =
            RunProgram(DCT_BENCHMARK_PATH, Answers(c.N, 5000), Baseline() + c.room);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, kPrompts + kNoMemory);
    }
}

// The three arrays fit; the direct transform's scratch of N doubles does not.
TEST(MemoryLimit, AnswersAScratchThatDoesNotFitWithoutPrintingCoefficients)
{
    if (const char* why = LimitSkipReason())
        GTEST_SKIP() << why;
    constexpr std::int32_t N = 1 << 21;
    constexpr unsigned long long kArray = 16 * kMiB;
    const ProgramRun run =
        RunProgram(DCT_BENCHMARK_PATH, Answers(N, 1), Baseline() + 7 * kArray / 2);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(StartsWith(run.output, kPrompts + "Linear Array:\n0\n1\n2\n"));
    EXPECT_TRUE(
        EndsWith(run.output, "\n\nPush Enter for make Slow DCT\nStart computing\n" + kNoMemory));
    // The prompts, the ramp's heading, lines and blank line, the phase's two lines, the close.
    EXPECT_EQ(LineCount(run.output), 2u + 1u + N + 1u + 2u + LineCount(kNoMemory));
    EXPECT_EQ(run.output.find("Finish computing"), std::string::npos);
}

// Page by page from where the program first starts to where a whole run fits, every limit
// gives a complete run or the answer "Not enough memory for Array" at the step that ran out,
// among them a run whose fast transform alone lacks its scratch. The glibc setting makes each
// array and scratch a mapping of its own, so each one's fit is decided to the page.
TEST(MemoryLimit, AnswersEveryShortfallOnTheWayToACompleteRun)
{
    if (const char* why = LimitSkipReason())
        GTEST_SKIP() << why;
#if !defined(__GLIBC__)
    // musl's malloc, for one, carves arrays this small out of shared groups it maps ahead.
    GTEST_SKIP() << "only glibc's malloc can be told to give each small array a mapping of its "
                    "own, which a page-by-page walk needs to stop at each step";
#endif
    const unsigned long long baseline = Baseline();  // measured with glibc's usual setting
    ASSERT_TRUE(
        SetVariable("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=4096:glibc.malloc.top_pad=0"));
    const std::string answers = Answers(1024, 1);
    const unsigned long long start = baseline > 2 * kMiB ? baseline - 2 * kMiB : 0;
    std::set<Outcome> seen;
    for (unsigned long long limit = start; limit < baseline + 4 * kMiB; limit += kPage) {
        const ProgramRun run = RunProgram(DCT_BENCHMARK_PATH, answers, limit);
        const Outcome outcome = OutcomeOf(run);
        if (outcome == Outcome::NoStart && seen.empty())
            continue;
        SCOPED_TRACE("limit " + std::to_string(limit) + ": " + Name(outcome));
        ASSERT_EQ(run.signal, 0);
        ASSERT_NE(outcome, Outcome::Other)
            << run.output.substr(run.output.size() > 300 ? run.output.size() - 300 : 0);
        ASSERT_NE(outcome, Outcome::NoStart) << "a limit that let the program start once";
        seen.insert(outcome);
        if (outcome == Outcome::Complete)
            break;
    }
    UnsetVariable("GLIBC_TUNABLES");
    for (const Outcome outcome :
         {Outcome::Arrays, Outcome::SlowScratch, Outcome::FastScratch, Outcome::Complete})
        EXPECT_EQ(seen.count(outcome), 1u) << Name(outcome) << " never seen";
}

namespace {

// A granted run with no repeats prints the ramp three times and ends with status 0; a refused
// one ends at once with status 1. A first run with its output thrown away tells which without
// collecting gigabytes of text; a second collects the refusal's.
void ExpectRefusedBeforeTheRamp(std::int32_t N)
{
    ProgramOptions discard;
#if defined(_WIN32)
    discard.output = {Stream::kFile, "NUL"};
#else
    discard.output = {Stream::kFile, "/dev/null"};
#endif
    const ProgramRun first = RunProgram(DCT_BENCHMARK_PATH, Answers(N, 0), discard);
    ASSERT_EQ(first.status, 1) << "the run was granted" << first.errors;
    const ProgramRun run = RunProgram(DCT_BENCHMARK_PATH, Answers(N, 0));
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, kPrompts + kNoMemory);
    EXPECT_EQ(run.errors, "");
}

const char kNot32Bit[] = "a 64-bit program has more addresses than any run asks for";

}  // namespace

// At N = 2^27 a run holds 5.5 GiB at its peak, more than the 4 GiB of addresses any 32-bit
// process has, however much memory the machine has.
TEST(AddressSpace, RefusesARunPastFourGiBBeforeTheRamp)
{
    if (sizeof(void*) > 4)
        GTEST_SKIP() << kNot32Bit;
    ExpectRefusedBeforeTheRamp(1 << 27);
}

// At N = 2^26 a run holds 2.75 GiB: less than the 3 GiB a 32-bit kernel gives a process, but
// in the pieces qemu-i386 leaves of it (1 GiB below the program, 2 GiB above) the three arrays
// fit and FastDCT's scratch of 1 GiB does not. Without the check the run would fail only after
// the whole direct phase.
TEST(AddressSpace, RefusesARunWhoseScratchNoFreeRangeHoldsBeforeTheRamp)
{
    if (sizeof(void*) > 4)
        GTEST_SKIP() << kNot32Bit;
#if defined(DCT_QEMU_RESERVED_VA)
    ASSERT_TRUE(SetVariable("QEMU_RESERVED_VA", "0xC0000000"));
    ExpectRefusedBeforeTheRamp(1 << 26);
    UnsetVariable("QEMU_RESERVED_VA");
#else
    GTEST_SKIP() << "the layout of a 3 GiB address space is known here only as qemu-i386 makes it";
#endif
}
