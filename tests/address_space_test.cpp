// Whether blocks fit free address ranges, and the memory check that a 32-bit process's few
// gigabytes of addresses bound.
#include "driver/platform/memory_internals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "byte_sizes.h"
#include "driver/dialogue.h"
#include "driver/platform/memory.h"
#include "driver/platform/thread.h"
#include "one_block.h"

TEST(BlocksFit, PlacesEachBlockInTheSmallestRangeThatHoldsIt)
{
    const struct {
        const char* name;
        std::vector<std::uint64_t> blocks;  // largest first
        std::uint64_t overhead;
        std::vector<std::uint64_t> ranges;
        bool fits;
    } cases[] = {
        {"nothing asked for", {}, 4096, {}, true},
        {"a block and no range", {1}, 0, {}, false},
        {"a range exactly as large as block and overhead", {1000}, 24, {1024}, true},
        {"one byte short", {1001}, 24, {1024}, false},
        {"the sum fits, the pieces do not", {500, 500, 200}, 0, {600, 600}, false},
        // The largest range first would leave 300 and 100 for the last block of 400.
        {"the largest block in the tightest range", {700, 600, 400}, 0, {700, 1000}, true},
        {"two blocks share a range", {300, 300}, 0, {100, 600}, true},
        {"a block whose overhead passes 2^64", {UINT64_MAX - 10}, 4096, {UINT64_MAX}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> ranges = c.ranges;
        EXPECT_EQ(BlocksFit(c.blocks.data(), static_cast<int>(c.blocks.size()), c.overhead,
                            ranges.data(), static_cast<int>(ranges.size())),
                  c.fits);
    }
}

TEST(KeepFreeRange, KeepsTheLargestRanges)
{
    std::uint64_t ranges[kMaxFreeRanges];
    int count = 0;
    KeepFreeRange(0, ranges, count);
    EXPECT_EQ(count, 0);
    // 1 .. 40 MiB in an order that is neither rising nor falling.
    for (std::uint64_t i = 0; i < 40; ++i)
        KeepFreeRange((i * 17 % 40 + 1) * kMiB, ranges, count);
    ASSERT_EQ(count, kMaxFreeRanges);
    std::vector<std::uint64_t> kept(ranges, ranges + count);
    std::vector<std::uint64_t> largest;
    for (std::uint64_t size = 40; size > 40 - kMaxFreeRanges; --size)
        largest.push_back(size * kMiB);
    std::sort(kept.rbegin(), kept.rend());
    EXPECT_EQ(kept, largest);
}

// A 32-bit process cannot have more than 4 GiB of addresses, whatever memory the machine has:
// the run at N = 2^27, 5.5 GiB in five blocks, and any single block of 4 GiB are refused.
TEST(MemoryCanHoldBlocks, RefusesWhatNo32BitAddressSpaceHolds)
{
    const std::uint64_t small[] = {64 * kMiB, 32 * kMiB};
    EXPECT_TRUE(MemoryCanHoldBlocks(small, 2));
    EXPECT_TRUE(MemoryCanHoldBlocks(small, 0));
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "a 64-bit process has more addresses than any run asks for";
    const std::uint64_t array = sizeof(double) << 27;
    const std::uint64_t peak[] = {2 * array, array, array, array, array / 2};
    EXPECT_FALSE(MemoryCanHoldBlocks(peak, 5));
    EXPECT_FALSE(MemoryCanHold(4 * kGiB));
}

namespace {

// A thread that ends at once. The C library keeps its stack for the next thread, so it holds
// the addresses that the progress line's thread holds through each phase on a terminal.
void EndAtOnce(void*)
{
}

void StartAndJoinAThread()
{
    ThreadHandle thread;
    if (StartThread(thread, EndAtOnce, nullptr))
        JoinThread(thread);
}

// Where a 32-bit process's addresses end, in GiB, where the system tells; 0 where not.
unsigned AddressSpaceGiB()
{
#if defined(__linux__)
    std::uint64_t top = 0;
    if (AddressSpaceTop(top))
        return static_cast<unsigned>(top >> 30);
#endif
    return 0;
}

}  // namespace

// At N = 2^26 a run holds 2.75 GiB at its peak: whether that fits the 3 or 4 GiB of a 32-bit
// process depends on where its program, libraries and stack lie. Either answer of the check
// must hold: a refusal comes before the ramp, and a run it accepts gets every block it then
// asks for, in the program's order: the three arrays, held; SlowDCT's scratch of N doubles,
// given back; FastDCT's scratch of 2 N and its table of N / 2. Which of the two it was is
// printed, for the platforms' record.
TEST(MemoryCanHoldBlocks, ARunItAcceptsGetsEveryBlockItThenAsksFor)
{
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "a 64-bit process has more addresses than any run asks for";
    constexpr std::int32_t N = 1 << 26;
    std::uint64_t peak[kPeakBlocks];
    PeakBlocks(N, peak);
    const unsigned space = AddressSpaceGiB();
    if (!MemoryCanHoldBlocks(peak, kPeakBlocks)) {
        std::printf("32-bit address space of %u GiB: N = 2^26 refused before the ramp\n", space);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(N);
    double* arrays[3] = {};
    for (double*& array : arrays)
        array = new (std::nothrow) double[n];
    StartAndJoinAThread();
    double* sums = new (std::nothrow) double[n];
    const bool slow = sums != nullptr;
    delete[] sums;
    StartAndJoinAThread();
    double* scratch = new (std::nothrow) double[2 * n];
    double* table = new (std::nothrow) double[n / 2];
    const bool fast = scratch != nullptr && table != nullptr;
    delete[] table;
    delete[] scratch;
    bool held = true;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(arrays[i], nullptr) << "array " << i + 1 << " of 3";
        held = held && arrays[i] != nullptr;
        delete[] arrays[i];
    }
    EXPECT_TRUE(slow) << "SlowDCT's scratch";
    EXPECT_TRUE(fast) << "FastDCT's scratch and table";
    if (held && slow && fast)
        std::printf(
            "32-bit address space of %u GiB: N = 2^26 accepted, and every block of the "
            "run allocated\n",
            space);
}
