// What decides dct_scaling's figures, recorded with them: the console header, the CSV and the
// JSON context all carry it, so a table made from a report can name its machine and build.
#ifndef BENCH_RUN_CONTEXT_H
#define BENCH_RUN_CONTEXT_H

#include <string>
#include <utility>
#include <vector>

// The CPUID registers the context is made from, as the processor gives them; read apart from
// their reading, so that any processor's values can be turned into its context's text.
struct CpuidValues {
    unsigned highestExtendedLeaf = 0;   // EAX of leaf 0x80000000
    unsigned brand[12] = {};            // EAX, EBX, ECX, EDX of leaves 0x80000002..4
    unsigned signature = 0;             // EAX of leaf 1: stepping, model, family, extensions
    unsigned features = 0;              // ECX of leaf 1: bit 31 set in a hypervisor's guest
    unsigned hypervisorVendor[3] = {};  // EBX, ECX, EDX of leaf 0x40000000
};

// One CPUID leaf's EAX, EBX, ECX and EDX, into words[0..3].
typedef void (*CpuidCall)(unsigned leaf, unsigned* words);

// The registers, each from the leaf that holds it, asked of cpuid: the processor's own
// instruction in the report, a recorded processor's in the tests. Leaf 0x40000000 is asked
// only in a guest: on bare metal it is no hypervisor's.
CpuidValues ReadCpuidWith(CpuidCall cpuid);

// The brand string and "family F, model M" as the vendor counts them (the extended family and
// model added where the base family says so), as /proc/cpuinfo shows them.
std::string ProcessorFromCpuid(const CpuidValues& values);

// The hypervisor by its 12-byte vendor signature: a known one's name, else the signature
// itself; "none" outside a guest, "unknown" for an empty signature.
std::string HypervisorFromCpuid(const CpuidValues& values);

// Where there is no CPUID: the name a Linux kernel's /proc/cpuinfo text shows (its first
// "model name", "Model" or "uarch" line), else "unknown".
std::string ProcessorFromCpuinfo(const std::string& text);

// The context's entries, each name with its value for this build on this processor: the
// processor, the hypervisor it runs under, the path FastDCT takes on it, the compiler, the C
// library, the build type, the version of each library compared, and the source commit.
std::vector<std::pair<std::string, std::string>> RunContext();

// Adds RunContext's entries to the report's context. Called before the rows run.
void AddRunContext();

#endif
