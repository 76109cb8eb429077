// The dialogue's memory seen from the allocator: this program replaces the array forms of
// operator new and delete, so it sees every request the dialogue makes and every release.
#include "driver/dialogue.h"
#include "driver/platform/memory.h"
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

namespace {

constexpr std::size_t kHuge = std::size_t{1} << 30;
constexpr int kMaxReleases = 64;

// What the replaced operators saw while watching. Fixed arrays: the ledger must not allocate.
struct Ledger {
    bool watching = false;
    int hugeRequests = 0;     // requests of kHuge bytes or more, each refused
    std::size_t largest = 0;  // the largest of them
    int releases = 0;
    void* released[kMaxReleases] = {};
};

Ledger ledger;

void* Acquire(std::size_t size)
{
    if (size >= kHuge) {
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
