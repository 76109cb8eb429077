// The dialogue's memory seen from the allocator: this program replaces the array forms of
// operator new and delete, so it sees every request the dialogue makes and every release. On
// Linux a child with a mount namespace of its own also shows the memory check a room of the
// test's choosing.
#include "driver/dialogue.h"
#include "driver/platform/memory.h"
#include "one_block.h"
#include "temporary_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include "child_end.h"
#endif

namespace {

constexpr std::size_t kHuge = std::size_t{1} << 30;
constexpr int kMaxReleases = 64;

// What the replaced operators saw while watching. Fixed arrays: the ledger must not allocate.
struct Ledger {
    bool watching = false;
    std::size_t refuseFrom = kHuge;  // the smallest request refused
    int hugeRequests = 0;            // requests of refuseFrom bytes or more, each refused
    std::size_t largest = 0;         // the largest of them
    int releases = 0;
    void* released[kMaxReleases] = {};
};

Ledger ledger;

void* Acquire(std::size_t size)
{
    if (size >= ledger.refuseFrom) {
        ++ledger.hugeRequests;
        ledger.largest = size > ledger.largest ? size : ledger.largest;
        return nullptr;  // as a machine without that much would answer
    }
    return std::malloc(size == 0 ? 1 : size);
}

void Release(void* pointer)
{
    if (pointer != nullptr && ledger.watching && ledger.releases < kMaxReleases)
        ledger.released[ledger.releases++] = pointer;
    std::free(pointer);
}

int TimesReleased(const void* pointer)
{
    int count = 0;
    for (int i = 0; i < ledger.releases; ++i)
        count += ledger.released[i] == pointer;
    return count;
}

// Writes input to a temporary file read back from its start; null, with the test failed and
// the cause said, when no temporary file can be made or written.
std::FILE* InputOf(const std::string& input)
{
    std::FILE* in = StreamHolding(input);
    if (in == nullptr)
        ADD_FAILURE() << "no temporary file holding the input: " << std::strerror(errno);
    return in;
}

std::string TextOf(std::FILE* out)
{
    std::string text;
    std::rewind(out);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
        text.append(chunk, n);
    return text;
}

struct Dialogue {
    int status = -1;
    std::string output;
};

Dialogue RunInMemory(const std::string& input, DialogueMemory& memory)
{
    Dialogue dialogue;
    std::FILE* in = InputOf(input);
    if (in == nullptr)
        return dialogue;
    std::FILE* out = TemporaryStream();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
        std::fclose(in);
        return dialogue;
    }
    dialogue.status = RunDialogue(in, out, memory);
    dialogue.output = TextOf(out);
    std::fclose(in);
    std::fclose(out);
    return dialogue;
}

}  // namespace

void* operator new[](std::size_t size)
{
    void* pointer = Acquire(size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Acquire(size);
}

void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}

// N = 2^30 needs 24 GiB of arrays and 20 GiB of scratch. The answer must come from the check
// of what the process can get, before any array is asked for: on a system that overcommits,
// asking would be granted and the process killed later.
TEST(AcquireArrays, RefusesAnNTooLargeWithoutAskingForIt)
{
    constexpr std::uint64_t kRun = 44ull << 30;
    if (MemoryCanHold(kRun))
        GTEST_SKIP() << "this machine can give a run at N = 2^30 its " << (kRun >> 30)
                     << " GiB, so asking for the arrays is right";
    ledger = Ledger();
    DialogueMemory memory;
    const Dialogue dialogue = RunInMemory("1073741824\n5000\n\n\n\n", memory);
    EXPECT_EQ(ledger.hugeRequests, 0) << "asked for " << ledger.largest << " bytes";
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_EQ(dialogue.output,
              "Length of Array:\nNumber of repeats (from 5000 to 500000):\n"
              "\nNot enough memory for Array\n\nPush Enter for Exit\n");
    EXPECT_EQ(memory.LinearArray, nullptr);
    ReleaseDialogueMemory(memory);
}

// What the check lets through is asked for, and a refusal there is answered the same way.
TEST(AcquireArrays, AnswersARefusedRequestWithNotEnoughMemory)
{
    constexpr std::int32_t N = 1 << 27;  // 1 GiB an array: each request is refused here
    if (!MemoryCanHold(44ull * N))
        GTEST_SKIP() << "this machine cannot give a run at N = 2^27 its 5.5 GiB";
    ledger = Ledger();
    DialogueMemory memory;
    const Dialogue dialogue = RunInMemory(std::to_string(N) + "\n1\n\n\n\n", memory);
    EXPECT_EQ(ledger.hugeRequests, 1);
    EXPECT_EQ(ledger.largest, std::size_t{8} * N);
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_EQ(dialogue.output,
              "Length of Array:\nNumber of repeats (from 5000 to 500000):\n"
              "\nNot enough memory for Array\n\nPush Enter for Exit\n");
    ReleaseDialogueMemory(memory);
}

// A caller running several dialogues in one process relies on every acquisition coming back.
TEST(ReleaseDialogueMemory, ReleasesEachOfTheFourAllocationsOnce)
{
    const struct {
        const char* input;
        int held;  // line buffer, then the three arrays
    } cases[] = {
        {"2\n1\n\n\n\n", 4},
        {"8\n\n\n\n\n", 4},
        {"x\n\n", 1},
        {"3\n\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        DialogueMemory memory;
        RunInMemory(c.input, memory);
        const void* held[] = {memory.LineBuffer, memory.LinearArray, memory.SlowArray,
                              memory.FastArray};
        ledger = Ledger();
        ledger.watching = true;
        ReleaseDialogueMemory(memory);
        ledger.watching = false;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(held[i] != nullptr, i < c.held);
            if (held[i] != nullptr) {
                EXPECT_EQ(TimesReleased(held[i]), 1);
            }
        }
        EXPECT_EQ(ledger.releases, c.held);
        EXPECT_EQ(memory.LineBuffer, nullptr);
        EXPECT_EQ(memory.LinearArray, nullptr);
        EXPECT_EQ(memory.SlowArray, nullptr);
        EXPECT_EQ(memory.FastArray, nullptr);

        ledger.watching = true;
        ReleaseDialogueMemory(memory);  // releasing empty memory releases nothing
        ledger.watching = false;
        EXPECT_EQ(ledger.releases, c.held);
    }
}

namespace {

#if defined(__linux__)

// A child's fault before it could run the dialogue.
constexpr int kNoNamespace = 125;

// What the dialogue in the child did, sent back through a pipe.
struct ChildReport {
    int status = -1;
    int requests = -1;  // requests refused as too large
    std::size_t largest = 0;
};

struct RoomRun {
    bool isolated = false;
    ChildReport report;
    std::string output;
};

std::string MeminfoWithAvailable(std::uint64_t kB)
{
    return "MemTotal: 134217728 kB\nMemAvailable: " + std::to_string(kB) +
           " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
}

// In the child, with a mount namespace of its own: a /proc holding only a meminfo of
// availableKB, and an empty /sys, so the memory check knows that room and nothing else (no
// cgroup, no memory map). False when the namespace cannot be made.
bool ShowOnlyRoom(std::uint64_t availableKB)
{
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, "mode=755") != 0 ||
        mount("none", "/sys", "tmpfs", 0, "mode=755") != 0)
        return false;
    std::FILE* meminfo = std::fopen("/proc/meminfo", "w");
    if (meminfo == nullptr)
        return false;
    const bool written = std::fputs(MeminfoWithAvailable(availableKB).c_str(), meminfo) != EOF;
    return std::fclose(meminfo) == 0 && written;
}

// The dialogue on input in a child process that sees availableKB of room, every request of
// refuseFrom bytes or more refused and counted.
RoomRun RunWithRoom(const std::string& input, std::uint64_t availableKB, std::size_t refuseFrom)
{
    RoomRun run;
    std::FILE* in = InputOf(input);
    std::FILE* out = TemporaryStream();
    int report[2] = {-1, -1};
    if (in == nullptr || out == nullptr || pipe(report) != 0) {
        ADD_FAILURE() << "no input, output or pipe for the child: " << std::strerror(errno);
        if (in != nullptr)
            std::fclose(in);
        if (out != nullptr)
            std::fclose(out);
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        if (!ShowOnlyRoom(availableKB))
            _exit(kNoNamespace);
        ledger = Ledger();
        ledger.refuseFrom = refuseFrom;
        DialogueMemory memory;
        ChildReport seen;
        seen.status = RunDialogue(in, out, memory);
        seen.requests = ledger.hugeRequests;
        seen.largest = ledger.largest;
        std::fflush(out);
        const bool sent = write(report[1], &seen, sizeof seen) == sizeof seen;
        _exit(sent ? 0 : 1);
    }
    close(report[1]);
    ChildReport seen;
    const bool received = child > 0 && read(report[0], &seen, sizeof seen) == sizeof seen;
    close(report[0]);
    run.isolated = child <= 0 || WaitForChild(child).status != kNoNamespace;
    if (run.isolated) {
        EXPECT_TRUE(received) << "the child told nothing";
        run.report = seen;
        run.output = TextOf(out);
    }
    std::fclose(in);
    std::fclose(out);
    return run;
}

#endif

}  // namespace

// The check weighs the run's whole peak, the three arrays of N doubles and FastDCT's 2.5 N
// doubles of scratch, 44 N bytes: with room a kilobyte over only a part of it (the arrays; with
// SlowDCT's N doubles; with FastDCT's 2 N but not its table) or a kilobyte short of it, the run
// is refused before any array is asked for; with the whole peak, or a kilobyte more, the check
// lets the dialogue ask for its first array of 8 N bytes, which the allocator here refuses, so
// nothing is allocated or printed at any N.
TEST(AcquireArrays, RefusesARunWhosePeakPassesTheRoomBeforeAskingForAnArray)
{
#if defined(__linux__)
    const std::string refused =
        "Length of Array:\nNumber of repeats (from 5000 to 500000):\n"
        "\nNot enough memory for Array\n\nPush Enter for Exit\n";
    // N up to 2^28, whose arrays of 2 GiB a 32-bit size_t still counts.
    for (const int log2N : {10, 16, 20, 24, 27, 28}) {
        const std::uint64_t arrayKB = std::uint64_t{8} << log2N >> 10;
        const std::uint64_t wholeKB = 11 * arrayKB / 2;
        const struct {
            const char* name;
            std::uint64_t roomKB;
            bool granted;
        } rows[] = {
            {"a kB over the three arrays", 3 * arrayKB + 1, false},
            {"a kB over the arrays and SlowDCT's scratch", 4 * arrayKB + 1, false},
            {"a kB over the arrays and FastDCT's scratch without its table", 5 * arrayKB + 1,
             false},
            {"a kB short of the whole peak", wholeKB - 1, false},
            {"the whole peak", wholeKB, true},
            {"a kB over the whole peak", wholeKB + 1, true},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE("N = 2^" + std::to_string(log2N) + ", room " + std::to_string(row.roomKB) +
                         " kB, " + row.name);
            // A 32-bit process's free addresses may not hold a peak past 2 GiB in its pieces.
            if (row.granted && sizeof(void*) < 8 && log2N > 24)
                continue;
            const std::size_t array = std::size_t{8} << log2N;
            const RoomRun run = RunWithRoom(
                std::to_string(std::int32_t{1} << log2N) + "\n0\n\n\n\n", row.roomKB, array);
            if (!run.isolated)
                GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
            EXPECT_EQ(run.report.status, 1);
            EXPECT_EQ(run.output, refused);
            EXPECT_EQ(run.report.requests, row.granted ? 1 : 0)
                << (row.granted ? "the check refused the run" : "the check granted the run");
            if (row.granted) {
                EXPECT_EQ(run.report.largest, array);
            }
        }
    }
#else
    GTEST_SKIP() << "the room is shown through a copy of Linux's meminfo";
#endif
}
