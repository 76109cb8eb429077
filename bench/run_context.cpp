// The report's context: each entry is what this build and this processor are, found when the
// report runs, so that figures copied from it cannot name another machine.
#include "bench/run_context.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/peer_dcts.h"
#include "bench/source_commit.h"
#include "dct/fast_dct_internals.h"

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
// Set where the compiler offers a way to execute CPUID; without it ProcessorModel reads
// /proc/cpuinfo instead and Hypervisor can only answer unknown.
#define DCT_CPUID 1
#elif defined(_M_X64) || defined(_M_IX86)
#include <intrin.h>
#define DCT_CPUID 1
#endif

namespace {

#if defined(DCT_CPUID)
// Has the shape of CpuidCall, so ReadCpuidWith can take it in place of a recorded processor's
// values.
void Cpuid(unsigned leaf, unsigned* words)
{
#if defined(_MSC_VER) && !defined(__clang__)
    // This intrinsic fills signed ints in the order EAX, EBX, ECX, EDX, so they are converted one
    // by one.
    int registers[4];
    __cpuid(registers, static_cast<int>(leaf));
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<unsigned>(registers[i]);
#else
    __cpuid(leaf, words[0], words[1], words[2], words[3]);
#endif
}

std::string ProcessorModel()
{
    return ProcessorFromCpuid(ReadCpuidWith(Cpuid));
}

std::string Hypervisor()
{
    return HypervisorFromCpuid(ReadCpuidWith(Cpuid));
}
#else
std::string ProcessorModel()
{
    std::string text;
    // If the file cannot be opened the text stays empty, and ProcessorFromCpuinfo answers unknown
    // for that.
    if (std::FILE* file = std::fopen("/proc/cpuinfo", "r")) {
        char block[4096];
        std::size_t got;
        // Files in /proc do not tell their size beforehand, so blocks are read until one comes
        // back empty.
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, got);
        std::fclose(file);
    }
    return ProcessorFromCpuinfo(text);
}

std::string Hypervisor()
{
    return "unknown";
}
#endif

std::string CLibrary()
{
#if defined(__GLIBC__)
    // Asked at run time, so it names the glibc the program is running with, not the one whose
    // headers it was compiled against.
    return std::string("glibc ") + gnu_get_libc_version();
#elif defined(__APPLE__)
    return "Apple libSystem";
#elif defined(_UCRT)
    return "Microsoft UCRT";
#elif defined(_WIN32)
    return "Microsoft msvcrt";
#else
    return "unknown";
#endif
}

}  // namespace

CpuidValues ReadCpuidWith(CpuidCall cpuid)
{
    CpuidValues values;
    unsigned words[4] = {};
    cpuid(0x80000000u, words);
    values.highestExtendedLeaf = words[0];
    // The brand takes three leaves, up to 0x80000004; where the processor does not reach that far,
    // brand keeps its zeros.
    if (values.highestExtendedLeaf >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            cpuid(0x80000002u + leaf, words);
            // Each leaf gives 16 bytes of text: leaf 0 fills brand[0..3], leaf 1 brand[4..7] and
            // leaf 2 brand[8..11], 48 bytes in all.
            std::memcpy(values.brand + 4 * leaf, words, sizeof words);
        }
    }
    cpuid(1, words);
    values.signature = words[0];
    values.features = words[2];
    if ((values.features & 0x80000000u) != 0) {
        cpuid(0x40000000u, words);
        // The signature starts at EBX; words[0] is EAX and no part of it.
        std::memcpy(values.hypervisorVendor, &words[1], sizeof values.hypervisorVendor);
    }
    return values;
}

std::string ProcessorFromCpuid(const CpuidValues& values)
{
    // One byte longer than the registers' 48, so the text ends in a zero even when the brand fills
    // them all.
    char brand[sizeof values.brand + 1] = {};
    if (values.highestExtendedLeaf >= 0x80000004u)
        std::memcpy(brand, values.brand, sizeof values.brand);
    std::string name = brand;
    // A brand of nothing but blanks becomes empty here, since npos as the count erases everything;
    // the next line then adds 1 to npos, which wraps to 0, and erases nothing more.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const unsigned word = values.signature;
    const unsigned baseFamily = (word >> 8) & 0xf;
    // The extended family counts only when the base is 15, the extended model when the base is 15
    // or 6. Signature 0x00A20F10 has base 15 and extension 10, so family 25, and model 2 * 16 + 1
    // = 33; 0x000906EA gives family 6, model 9 * 16 + 14 = 158.
    const unsigned family = baseFamily == 0xf ? baseFamily + ((word >> 20) & 0xff) : baseFamily;
    const unsigned model = baseFamily == 0xf || baseFamily == 0x6
                               ? (((word >> 16) & 0xf) << 4) | ((word >> 4) & 0xf)
                               : (word >> 4) & 0xf;
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "family %u, model %u", family, model);
    return name.empty() ? numbers : name + " (" + numbers + ")";
}

std::string HypervisorFromCpuid(const CpuidValues& values)
{
    // Tested first because ReadCpuidWith leaves hypervisorVendor at zero when this bit is clear.
    if ((values.features & 0x80000000u) == 0)
        return "none";
    char signature[sizeof values.hypervisorVendor + 1] = {};
    std::memcpy(signature, values.hypervisorVendor, sizeof values.hypervisorVendor);
    // Compared as C strings: the nine letters of KVM's signature match because zero bytes fill the
    // rest of its twelve, while the closing space of bhyve's is part of the match.
    const struct {
        const char* signature;
        const char* name;
    } known[] = {{"KVMKVMKVM", "KVM"},    {"Microsoft Hv", "Hyper-V"}, {"VMwareVMware", "VMware"},
                 {"XenVMMXenVMM", "Xen"}, {"TCGTCGTCGTCG", "QEMU"},    {"bhyve bhyve ", "bhyve"}};
    for (const auto& k : known) {
        if (std::strcmp(signature, k.signature) == 0)
            return k.name;
    }
    return signature[0] != '\0' ? signature : "unknown";
}

std::string ProcessorFromCpuinfo(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the text's end; start then passes the size and the
        // loop stops.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        // Prefixes are matched with their case, so x86's plain "model" line, which holds a number,
        // is passed over and "model name" is taken.
        if (colon == std::string::npos ||
            (line.compare(0, 10, "model name") != 0 && line.compare(0, 5, "Model") != 0 &&
             line.compare(0, 5, "uarch") != 0))
            continue;
        std::string name = line.substr(colon + 1);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        return name;
    }
    return "unknown";
}

// A library left out of the build keeps its entry with the value "not built in", so the names and
// their order are the same in every build.
std::vector<std::pair<std::string, std::string>> RunContext()
{
    return {
        {"processor", ProcessorModel()},
        {"hypervisor", Hypervisor()},
        {"fastdct_path", FastPathRowOf(ChosenFastPath()).shown},
        {"compiler", DCT_COMPILER},
        {"c_library", CLibrary()},
        {"build_type", DCT_BUILD_TYPE},
#ifdef DCT_HAVE_FFTW
        {"fftw", FftwVersion()},
#else
        {"fftw", "not built in"},
#endif
#ifdef DCT_HAVE_OPENCV
        {"opencv", OpencvVersion()},
#else
        {"opencv", "not built in"},
#endif
        {"pocketfft", DCT_POCKETFFT_SOURCE},
        {"source_commit", DCT_SOURCE_COMMIT},
    };
}

void AddRunContext()
{
    for (const auto& entry : RunContext())
        benchmark::AddCustomContext(entry.first, entry.second);
}
