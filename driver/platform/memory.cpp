// The memory check's portable part: the decision over what the system tells, the sums, and
// the free ranges a run's blocks are fitted into.
#include "driver/platform/memory.h"

#include "driver/platform/memory_internals.h"

bool MemoryCanHoldBlocks(const std::uint64_t* blocks, int count)
{
    MemoryFacts facts;
    ReadMemoryFacts(facts);
    return FactsHoldBlocks(facts, blocks, count);
}

// The ranges are copied, as BlocksFit uses them up.
bool FactsHoldBlocks(const MemoryFacts& facts, const std::uint64_t* blocks, int count)
{
    if (facts.roomKnown && BlocksTotal(blocks, count) > facts.room)
        return false;
    if (!facts.rangesKnown)
        return true;
    std::uint64_t ranges[kMaxFreeRanges];
    for (int i = 0; i < facts.rangeCount; ++i)
        ranges[i] = facts.ranges[i];
    return BlocksFit(blocks, count, facts.overhead, ranges, facts.rangeCount);
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

std::uint64_t BlocksTotal(const std::uint64_t* blocks, int count)
{
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total = SaturatingSum(total, blocks[i]);
    return total;
}

void KeepFreeRange(std::uint64_t bytes, std::uint64_t* ranges, int& count)
{
    if (bytes == 0)
        return;
    if (count < kMaxFreeRanges) {
        ranges[count++] = bytes;
        return;
    }
    int smallest = 0;
    for (int i = 1; i < count; ++i) {
        if (ranges[i] < ranges[smallest])
            smallest = i;
    }
    if (bytes > ranges[smallest])
        ranges[smallest] = bytes;
}

// Best fit, largest block first, as an allocator that places each mapping in a hole would
// at best: a block that fits nowhere means the run cannot have all its blocks at once, though
// the sum of the ranges may be larger than the sum of the blocks.
bool BlocksFit(const std::uint64_t* blocks, int blockCount, std::uint64_t overhead,
               std::uint64_t* ranges, int rangeCount)
{
    for (int b = 0; b < blockCount; ++b) {
        if (blocks[b] > UINT64_MAX - overhead)
            return false;
        const std::uint64_t need = blocks[b] + overhead;
        int best = -1;
        for (int r = 0; r < rangeCount; ++r) {
            if (ranges[r] >= need && (best < 0 || ranges[r] < ranges[best]))
                best = r;
        }
        if (best < 0)
            return false;
        ranges[best] -= need;
    }
    return true;
}
