// How much memory a Linux process can still get, read from the files the kernel shows.
#ifndef DRIVER_PLATFORM_LINUX_H
#define DRIVER_PLATFORM_LINUX_H

#include <cstdint>

// The smallest of the machine's available memory and free swap (proc/meminfo) and, for each
// memory cgroup from the process's own up to its hierarchy's top, cgroup v1 or v2, its limit
// less its usage, all read below root ("" for the running system; a copy of the tree in tests).
// False when none of them can be read or none sets a limit.
bool MemoryRoom(const char* root, std::uint64_t& bytes);

// The free ranges of the process's address space below top, between the mappings that
// proc/self/maps lists (read below root, as MemoryRoom reads): the largest kMaxFreeRanges of
// them in ranges (bytes each), their number in count. A stack's guard gap is not free. False
// when the file cannot be read or holds other lines.
bool FreeAddressRanges(const char* root, std::uint64_t top, std::uint64_t* ranges, int& count);

// Where the addresses a 32-bit process may map end (top, in bytes): 4 GiB on a 64-bit kernel
// and under qemu-user, 3, 2 or 1 GiB on a 32-bit kernel as it was configured. ARM's 32-bit
// kernels end the range 16 MiB lower, for their modules: there the 16 MiB above the stack are
// taken as free, too small to decide a run's fit but at its margin. Found by asking the kernel
// for single pages; false when it gives none. Meaningless in a 64-bit process.
bool AddressSpaceTop(std::uint64_t& top);

// MemoryCanHoldBlocks, its files read below root as MemoryRoom reads them: the blocks' sum
// within MemoryRoom and, in a 32-bit process alone, each block within a free range of its
// addresses.
bool MemoryCanHoldBlocksUnder(const char* root, const std::uint64_t* blocks, int count);

#endif
