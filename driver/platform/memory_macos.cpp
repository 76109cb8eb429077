// What macOS tells of the memory a process can still get.
#include "driver/platform/memory_internals.h"

#include <cstddef>
#include <cstdint>

#include <sys/sysctl.h>
#include <sys/types.h>

// macOS keeps its free page count low on purpose, holding file cache and compressed pages it
// gives up on demand, so free memory understates the room badly. What bounds a run is the
// physical memory (hw.memsize) and the swap still free (vm.swapusage).
// A macOS process is 64-bit, with more addresses than any run asks for: only the sum counts.
void ReadMemoryFacts(MemoryFacts& facts)
{
    std::uint64_t memory = 0;
    std::size_t size = sizeof memory;
    if (sysctlbyname("hw.memsize", &memory, &size, nullptr, 0) != 0)
        return;  // nothing known: let the allocation itself decide
    xsw_usage swap{};
    size = sizeof swap;
    const std::uint64_t swapFree =
        sysctlbyname("vm.swapusage", &swap, &size, nullptr, 0) == 0 ? swap.xsu_avail : 0;
    facts.room = SaturatingSum(memory, swapFree);
    facts.roomKnown = true;
}
