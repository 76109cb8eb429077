// The report's context: each entry is what this build and this processor are, found when the
// report runs, so that figures copied from it cannot name another machine.
#include "bench/run_context.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/source_commit.h"
#include "dct/fast_dct_internals.h"
#ifdef DCT_HAVE_FFTW
#include "bench/fftw_dct.h"
#endif
#ifdef DCT_HAVE_OPENCV
#include "bench/opencv_dct.h"
#endif

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define DCT_CPUID 1
#elif defined(_M_X64) || defined(_M_IX86)
#include <intrin.h>
#define DCT_CPUID 1
#endif

namespace {

#if defined(DCT_CPUID)
void Cpuid(unsigned leaf, unsigned* words)
{
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4];
    __cpuid(registers, static_cast<int>(leaf));
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<unsigned>(registers[i]);
#else
    __cpuid(leaf, words[0], words[1], words[2], words[3]);
#endif
}

// The brand string of leaves 0x80000002..4 and the family and model of leaf 1, as the
// processor's vendor counts them (the extended fields added where the vendor says so).
std::string ProcessorModel()
{
    unsigned words[4] = {};
    Cpuid(0x80000000u, words);
    char brand[49] = {};
    if (words[0] >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            Cpuid(0x80000002u + leaf, words);
            std::memcpy(brand + 16 * leaf, words, 16);
        }
    }
    std::string name = brand;
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    Cpuid(1, words);
    const unsigned baseFamily = (words[0] >> 8) & 0xf;
    const unsigned family = baseFamily == 0xf ? baseFamily + ((words[0] >> 20) & 0xff) : baseFamily;
    const unsigned model = baseFamily == 0xf || baseFamily == 0x6
                               ? (((words[0] >> 16) & 0xf) << 4) | ((words[0] >> 4) & 0xf)
                               : (words[0] >> 4) & 0xf;
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "family %u, model %u", family, model);
    return name.empty() ? numbers : name + " (" + numbers + ")";
}

// The hypervisor a guest runs under, by the signature of leaf 0x40000000, when leaf 1 says
// there is one (bit 31 of ECX); "none" on bare metal.
std::string Hypervisor()
{
    unsigned words[4] = {};
    Cpuid(1, words);
    if ((words[2] & 0x80000000u) == 0)
        return "none";
    Cpuid(0x40000000u, words);
    char signature[13] = {};
    std::memcpy(signature, &words[1], 4);
    std::memcpy(signature + 4, &words[2], 4);
    std::memcpy(signature + 8, &words[3], 4);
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
#else
// Where there is no CPUID, the name a Linux kernel shows, where it shows one.
std::string ProcessorModel()
{
    std::FILE* file = std::fopen("/proc/cpuinfo", "r");
    std::string name = "unknown";
    if (file == nullptr)
        return name;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const char* colon = std::strchr(line, ':');
        if (colon == nullptr ||
            (std::strncmp(line, "model name", 10) != 0 && std::strncmp(line, "Model", 5) != 0 &&
             std::strncmp(line, "uarch", 5) != 0))
            continue;
        name = colon + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t\n") + 1);
        break;
    }
    std::fclose(file);
    return name;
}

std::string Hypervisor()
{
    return "unknown";
}
#endif

const char* PathName(FastPath path)
{
    switch (path) {
    case FastPath::kAvx512: return "AVX-512";
    case FastPath::kAvx2: return "AVX2";
    case FastPath::kBaseline: return "baseline";
    }
    return "unknown";
}

std::string CLibrary()
{
#if defined(__GLIBC__)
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

void AddRunContext()
{
    benchmark::AddCustomContext("processor", ProcessorModel());
    benchmark::AddCustomContext("hypervisor", Hypervisor());
    benchmark::AddCustomContext("fastdct_path", PathName(ChosenFastPath()));
    benchmark::AddCustomContext("compiler", DCT_COMPILER);
    benchmark::AddCustomContext("c_library", CLibrary());
    benchmark::AddCustomContext("build_type", DCT_BUILD_TYPE);
#ifdef DCT_HAVE_FFTW
    benchmark::AddCustomContext("fftw", FftwVersion());
#else
    benchmark::AddCustomContext("fftw", "not built in");
#endif
#ifdef DCT_HAVE_OPENCV
    benchmark::AddCustomContext("opencv", OpencvVersion());
#else
    benchmark::AddCustomContext("opencv", "not built in");
#endif
    benchmark::AddCustomContext("pocketfft", DCT_POCKETFFT_SOURCE);
    benchmark::AddCustomContext("source_commit", DCT_SOURCE_COMMIT);
}
