// The memory check asked of a single block, as the tests ask it.
#ifndef TESTS_SUPPORT_ONE_BLOCK_H
#define TESTS_SUPPORT_ONE_BLOCK_H

#include <cstdint>

#include "driver/platform/memory.h"

// Whether the process can still get and use one block of this many bytes.
inline bool MemoryCanHold(std::uint64_t bytes)
{
    return MemoryCanHoldBlocks(&bytes, 1);
}

#endif
