// What Windows tells of the memory a process can still get.
#include "driver/platform/memory_internals.h"

#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Windows commits every allocation when it is made, against the page file and physical
// memory together, so what can still be committed is what the process can really use. The
// address space left bounds a 32-bit process too: 2 GiB, or 4 GiB for one marked large-address
// aware on 64-bit Windows, in pieces between its DLLs, so each block must find a free piece.
void ReadMemoryFacts(MemoryFacts& facts)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        facts.room = status.ullAvailPageFile < status.ullAvailVirtual ? status.ullAvailPageFile
                                                                      : status.ullAvailVirtual;
        facts.roomKnown = true;
    }
    // The free regions, each usable from the allocation granularity (64 KiB) on.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::uintptr_t granularity = system.dwAllocationGranularity;
    const std::uintptr_t last =
        reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress);
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region{};
    while (at <= last && VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) != 0) {
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
        const std::uintptr_t end = base + region.RegionSize;
        const std::uintptr_t start = (base + granularity - 1) / granularity * granularity;
        if (region.State == MEM_FREE && end > start)
            KeepFreeRange(end - start, facts.ranges, facts.rangeCount);
        if (end <= at)
            break;
        at = end;
    }
    // No free region found is nothing known: the allocation itself decides.
    facts.rangesKnown = facts.rangeCount > 0;
    // A large block is a mapping of its own, with the heap's header in one more granule.
    facts.overhead = granularity;
}
