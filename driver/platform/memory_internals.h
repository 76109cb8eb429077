// The memory check's insides, for its system files and the tests: what a system tells of the
// memory a process can still get, the portable decision over it, and on Linux the files it is
// read from.
#ifndef DRIVER_PLATFORM_MEMORY_INTERNALS_H
#define DRIVER_PLATFORM_MEMORY_INTERNALS_H

#include <cstdint>

// The free ranges worth keeping: more than enough for the few large blocks a run asks for.
constexpr int kMaxFreeRanges = 16;

// What a system tells of the memory a process can still get; what it does not tell stays
// unknown, and the allocations themselves then decide.
struct MemoryFacts {
    bool roomKnown = false;
    std::uint64_t room = 0;  // the bytes the system can still give
    bool rangesKnown = false;
    std::uint64_t ranges[kMaxFreeRanges] = {};  // the largest free address ranges, in bytes
    int rangeCount = 0;
    std::uint64_t overhead = 0;  // the bytes the allocator adds to each large block
};

// What the running system tells (memory_<system>.cpp).
void ReadMemoryFacts(MemoryFacts& facts);

// Whether blocks[0..count-1], largest first, fit what facts tells: their sum within the room,
// and each block within the free ranges, as BlocksFit places them. True for what it does not
// tell.
bool FactsHoldBlocks(const MemoryFacts& facts, const std::uint64_t* blocks, int count);

// The sum of blocks[0..count-1], or UINT64_MAX where it would pass it.
std::uint64_t BlocksTotal(const std::uint64_t* blocks, int count);

// a + b, or UINT64_MAX where it would pass it.
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b);

// Adds a free range of the given size to ranges[0..count-1] (capacity kMaxFreeRanges), which
// keeps the largest ranges seen; an empty range is left out.
void KeepFreeRange(std::uint64_t bytes, std::uint64_t* ranges, int& count);

// Whether blocks[0..blockCount-1], largest first, can all be held at once, each within one of
// the free ranges[0..rangeCount-1] (sizes in bytes): each block, with the overhead bytes its
// allocator adds, goes into the smallest range left that takes it. The ranges are used up in
// place.
bool BlocksFit(const std::uint64_t* blocks, int blockCount, std::uint64_t overhead,
               std::uint64_t* ranges, int rangeCount);

// Linux alone (memory_linux.cpp), each file read below root: "" for the running system, a
// copy of the tree in tests.

// The smallest of the machine's available memory and free swap (proc/meminfo) and, for each
// memory cgroup from the process's own up to its hierarchy's top, cgroup v1 or v2, its limit
// less its usage. False when none of them can be read or none sets a limit.
bool MemoryRoom(const char* root, std::uint64_t& bytes);

// The free ranges of the process's address space below top, between the mappings that
// proc/self/maps lists: the largest kMaxFreeRanges of them in ranges (bytes each), their
// number in count. A stack's guard gap is not free. False when the file cannot be read or
// holds other lines.
bool FreeAddressRanges(const char* root, std::uint64_t top, std::uint64_t* ranges, int& count);

// Where the addresses a 32-bit process may map end (top, in bytes): 4 GiB on a 64-bit kernel
// and under qemu-user, 3, 2 or 1 GiB on a 32-bit kernel as it was configured. ARM's 32-bit
// kernels end the range 16 MiB lower, for their modules: there the 16 MiB above the stack are
// taken as free, too small to decide a run's fit but at its margin. Found by asking the kernel
// for single pages; false when it gives none. Meaningless in a 64-bit process.
bool AddressSpaceTop(std::uint64_t& top);

// ReadMemoryFacts with its files read below root: the room MemoryRoom finds and, in a 32-bit
// process alone, the free ranges of its addresses.
void ReadMemoryFactsUnder(const char* root, MemoryFacts& facts);

#endif
