// Whether blocks of memory fit a process's free address ranges: the part of the memory check
// that a 32-bit process needs, whose few gigabytes of addresses lie in pieces between its
// program, its libraries and its stack.
#ifndef DRIVER_ADDRESS_SPACE_H
#define DRIVER_ADDRESS_SPACE_H

#include <cstdint>

// The free ranges worth keeping: more than enough for the few large blocks a run asks for.
constexpr int kMaxFreeRanges = 16;

// Adds a free range of the given size to ranges[0..count-1] (capacity kMaxFreeRanges), which
// keeps the largest ranges seen; an empty range is left out.
void KeepFreeRange(std::uint64_t bytes, std::uint64_t* ranges, int& count);

// Whether blocks[0..blockCount-1], largest first, can all be held at once, each within one of
// the free ranges[0..rangeCount-1] (sizes in bytes): each block, with the overhead bytes its
// allocator adds, goes into the smallest range left that takes it. The ranges are used up in
// place.
bool BlocksFit(const std::uint64_t* blocks, int blockCount, std::uint64_t overhead,
               std::uint64_t* ranges, int rangeCount);

#endif
