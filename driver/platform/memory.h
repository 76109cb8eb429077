// The memory check: whether a run's blocks can still be had, asked before the dialogue
// acquires its arrays, so that a run too large for the machine is answered at once rather
// than killed, or refused a block, after it has started. memory.cpp its portable part,
// memory_linux.cpp, memory_macos.cpp and memory_windows.cpp what each system tells.
#ifndef DRIVER_PLATFORM_MEMORY_H
#define DRIVER_PLATFORM_MEMORY_H

#include <cstdint>

// Whether the process can still get and use blocks[0..count-1] (bytes each, largest first), all
// held at once: their sum within the memory the system can still give, and each block within
// a free range of the process's addresses, which a 32-bit process runs out of before it runs
// out of memory. True as far as the system tells nothing.
bool MemoryCanHoldBlocks(const std::uint64_t* blocks, int count);

#endif
