// How much memory a Linux process can still get, read from the files the kernel shows.
#ifndef DRIVER_PLATFORM_LINUX_H
#define DRIVER_PLATFORM_LINUX_H

#include <cstdint>

// The smallest of the machine's available memory and free swap (proc/meminfo) and, for each
// memory cgroup from the process's own up to its hierarchy's top, cgroup v1 or v2, its limit
// less its usage, all read below root ("" for the running system; a copy of the tree in tests).
// False when none of them can be read or none sets a limit.
bool MemoryRoom(const char* root, std::uint64_t& bytes);

#endif
