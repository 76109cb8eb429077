// The scaling report's context: the processor and hypervisor made from CPUID's registers and
// from /proc/cpuinfo's text, given as fixtures; the registers read from the leaves that hold
// them, of a recorded processor; and each entry of this build's context holding its own value,
// as the build and this processor give it.
#include "bench/run_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/peer_dcts.h"
#include "dct/fast_dct_internals.h"
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace {

// Leaf 1's EAX from its fields, as the processor packs them.
unsigned Signature(unsigned baseFamily, unsigned extendedFamily, unsigned baseModel,
                   unsigned extendedModel, unsigned stepping)
{
    return (extendedFamily << 20) | (extendedModel << 16) | (baseFamily << 8) | (baseModel << 4) |
           stepping;
}

// The registers of a processor with this brand string (at most 48 characters) and signature.
CpuidValues Processor(const char* brand, unsigned signature)
{
    CpuidValues values;
    values.highestExtendedLeaf = 0x80000008u;
    std::memcpy(values.brand, brand, std::strlen(brand));
    values.signature = signature;
    return values;
}

// A guest's registers: leaf 1's hypervisor bit, and the vendor's 12 bytes as EBX, ECX, EDX
// hold them (a shorter one padded with NULs).
CpuidValues Guest(const char* vendor, std::size_t length)
{
    CpuidValues values;
    values.features = 0x80000000u | 0x1u;
    std::memcpy(values.hypervisorVendor, vendor, length);
    return values;
}

std::map<std::string, std::string> ContextEntries()
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : RunContext())
        EXPECT_TRUE(entries.insert(entry).second) << "a second " << entry.first;
    return entries;
}

// A processor's registers, and the text the context must make of them.
struct CpuidCase {
    const char* name;
    CpuidValues values;
    const char* expected;
};

// What CPUID gave for one leaf: EAX, EBX, ECX, EDX.
struct RecordedLeaf {
    unsigned leaf;
    unsigned words[4];
};

// The leaves the context reads, as a KVM guest on an AMD EPYC (family 26, model 2) gave them:
// the brand "AMD EPYC" in 0x80000002, leaf 1's hypervisor bit (ECX bit 31) set, "KVMKVMKVM" in
// EBX, ECX, EDX of 0x40000000.
const RecordedLeaf kKvmGuestOnEpyc[] = {
    {0x80000000u, {0x80000021u, 0x68747541u, 0x444d4163u, 0x69746e65u}},
    {0x80000002u, {0x20444d41u, 0x43595045u, 0x00000000u, 0x00000000u}},
    {0x80000003u, {0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}},
    {0x80000004u, {0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u}},
    {0x00000001u, {0x00b00f21u, 0x07100800u, 0xfffa3203u, 0x178bfbfdu}},
    {0x40000000u, {0x40000001u, 0x4b4d564bu, 0x564b4d56u, 0x0000004du}},
};

// The processor the recorded CPUID answers for, and the leaves it has been asked. A leaf it
// holds no record of reads as zeros, as leaves past a processor's highest do on AMD's.
std::vector<RecordedLeaf> recordedLeaves;
std::vector<unsigned> askedLeaves;

void RecordedCpuid(unsigned leaf, unsigned* words)
{
    askedLeaves.push_back(leaf);
    for (int i = 0; i < 4; ++i)
        words[i] = 0;
    for (const RecordedLeaf& recorded : recordedLeaves) {
        if (recorded.leaf == leaf)
            std::memcpy(words, recorded.words, sizeof recorded.words);
    }
}

// The recorded guest with its hypervisor leaf's EBX, ECX, EDX holding vendor's 12 bytes, or
// with leaf 1's hypervisor bit cleared (bare metal, whose leaf 0x40000000 is no one's).
std::vector<RecordedLeaf> KvmGuestWith(const char* vendor, bool guest)
{
    std::vector<RecordedLeaf> leaves(std::begin(kKvmGuestOnEpyc), std::end(kKvmGuestOnEpyc));
    for (RecordedLeaf& recorded : leaves) {
        if (recorded.leaf == 1 && !guest)
            recorded.words[2] &= ~0x80000000u;
        if (recorded.leaf == 0x40000000u && vendor != nullptr)
            std::memcpy(&recorded.words[1], vendor, 12);
    }
    return leaves;
}

}  // namespace

// The fault this guards against: a register read from another leaf than the one that holds
// it (0x4000000 for the hypervisor's 0x40000000), or fewer than the signature's 12 bytes
// copied from it, so that a guest's report named no hypervisor, or a cut one. The recorded
// tables above take the registers as given; this takes them from the leaves asked.
TEST(RunContext, ReadsEachRegisterFromTheLeafThatHoldsIt)
{
    const struct {
        const char* name;
        std::vector<RecordedLeaf> leaves;
        const char* processor;
        const char* hypervisor;
        bool asksHypervisorLeaf;
    } cases[] = {
        {"a KVM guest on an AMD EPYC, as recorded", KvmGuestWith(nullptr, true),
         "AMD EPYC (family 26, model 2)", "KVM", true},
        {"a guest of a hypervisor no table knows, its name all 12 bytes",
         KvmGuestWith("ACRNACRNACRN", true), "AMD EPYC (family 26, model 2)", "ACRNACRNACRN", true},
        {"bare metal, the hypervisor leaf never asked", KvmGuestWith(nullptr, false),
         "AMD EPYC (family 26, model 2)", "none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recordedLeaves = c.leaves;
        askedLeaves.clear();
        const CpuidValues values = ReadCpuidWith(RecordedCpuid);
        EXPECT_EQ(ProcessorFromCpuid(values), c.processor);
        EXPECT_EQ(HypervisorFromCpuid(values), c.hypervisor);
        const bool asked =
            std::find(askedLeaves.begin(), askedLeaves.end(), 0x40000000u) != askedLeaves.end();
        EXPECT_EQ(asked, c.asksHypervisorLeaf);
    }
}

// The fault this guards against: the family taken from the base field alone, so that an AMD
// Zen 3 (family 25: 0xF + 0xA) read as family 15, unlike /proc/cpuinfo and the vendor's own
// documents.
TEST(RunContext, NamesTheProcessorsFamilyAndModelAsItsVendorCountsThem)
{
    const CpuidCase cases[] = {
        {"Intel Skylake-SP: family 6, model 0x55 from the extended model",
         Processor("Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz", Signature(0x6, 0, 0x5, 0x5, 4)),
         "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz (family 6, model 85)"},
        {"AMD Zen 3: family 0xF + 0xA, model 0x11",
         Processor("AMD EPYC", Signature(0xf, 0xa, 0x1, 0x1, 1)), "AMD EPYC (family 25, model 17)"},
        {"AMD Zen 5: family 0xF + 0xB, model 2",
         Processor("AMD EPYC", Signature(0xf, 0xb, 0x2, 0x0, 1)), "AMD EPYC (family 26, model 2)"},
        {"AMD K8: family 0xF with no extension, extended model 4",
         Processor("AMD Athlon(tm) 64 Processor 3200+", Signature(0xf, 0, 0x8, 0x4, 2)),
         "AMD Athlon(tm) 64 Processor 3200+ (family 15, model 72)"},
        {"family 5: the extended fields are not the vendor's to add",
         Processor("Pentium", Signature(0x5, 0x3, 0x2, 0x7, 0)), "Pentium (family 5, model 2)"},
        {"a brand string padded with spaces on both sides",
         Processor("   Intel(R) Core(TM) i7  ", Signature(0x6, 0, 0xe, 0x9, 0)),
         "Intel(R) Core(TM) i7 (family 6, model 158)"},
        {"a brand string that fills all 48 bytes",
         Processor("0123456789abcdef0123456789abcdef0123456789abcdef",
                   Signature(0xf, 0xa, 0x1, 0x2, 0)),
         "0123456789abcdef0123456789abcdef0123456789abcdef (family 25, model 33)"},
        {"no brand string", Processor("", Signature(0x6, 0, 0xa, 0x3, 0)), "family 6, model 58"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessorFromCpuid(c.values), c.expected);
    }
    // A processor without the brand leaves: whatever lies in their place is not its name.
    CpuidValues old = Processor("left over", Signature(0x6, 0, 0x5, 0, 0));
    old.highestExtendedLeaf = 0x80000001u;
    EXPECT_EQ(ProcessorFromCpuid(old), "family 6, model 5");
}

// The fault this guards against: fewer than the vendor signature's 12 bytes compared or
// shown, so that "Microsoft Hv" no longer read as Hyper-V, and an unknown hypervisor's name
// lost its end.
TEST(RunContext, NamesTheHypervisorByItsWholeVendorSignature)
{
    const CpuidCase cases[] = {
        {"KVM, its 9 characters padded with NULs", Guest("KVMKVMKVM\0\0\0", 12), "KVM"},
        {"Hyper-V", Guest("Microsoft Hv", 12), "Hyper-V"},
        {"VMware", Guest("VMwareVMware", 12), "VMware"},
        {"Xen", Guest("XenVMMXenVMM", 12), "Xen"},
        {"QEMU's TCG", Guest("TCGTCGTCGTCG", 12), "QEMU"},
        {"bhyve, its last byte a space", Guest("bhyve bhyve ", 12), "bhyve"},
        {"an unknown one of 12 characters", Guest("ACRNACRNACRN", 12), "ACRNACRNACRN"},
        {"an unknown one with spaces at both ends", Guest(" lrpepyh  vr", 12), " lrpepyh  vr"},
        {"an unknown one of 9 characters", Guest("Jailhouse\0\0\0", 12), "Jailhouse"},
        {"a guest whose signature is empty", Guest("", 0), "unknown"},
        {"bare metal", CpuidValues(), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HypervisorFromCpuid(c.values), c.expected);
    }
    // Outside a guest, leaf 0x40000000 holds no hypervisor's name, whatever it holds.
    CpuidValues bare = Guest("KVMKVMKVM\0\0\0", 12);
    bare.features = 0x7ffefbffu;
    EXPECT_EQ(HypervisorFromCpuid(bare), "none");
}

TEST(RunContext, NamesTheProcessorFromCpuinfoWhereThereIsNoCpuid)
{
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"an ARM board's Model line",
         "processor\t: 0\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd\n\nHardware\t: BCM2835\n"
         "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"a RISC-V uarch line",
         "processor\t: 0\nhart\t\t: 1\nisa\t\t: rv64imafdc\n"
         "mmu\t\t: sv39\nuarch\t\t: sifive,u74-mc\n",
         "sifive,u74-mc"},
        {"the first of several model name lines, without a final newline",
         "processor\t: 0\nmodel name\t: ARMv7 Processor rev 3 (v7l)  \nprocessor\t: 1\n"
         "model name\t: ARMv7 Processor rev 4 (v7l)",
         "ARMv7 Processor rev 3 (v7l)"},
        {"a model line with no name in it", "model\t\t: 2\n", "unknown"},
        {"nothing to read", "", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessorFromCpuinfo(c.text), c.expected);
    }
}

// The fault this guards against: one entry given another's value, so that "fftw" named
// OpenCV's version. Every entry is the one value this build and processor give it.
TEST(RunContext, GivesEachEntryItsOwnValue)
{
    const std::map<std::string, std::string> entries = ContextEntries();
    for (const char* name : {"processor", "hypervisor", "fastdct_path", "compiler", "c_library",
                             "build_type", "fftw", "opencv", "pocketfft", "source_commit"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(entries.count(name), 1u);
        EXPECT_NE(entries.at(name), "");
    }
    EXPECT_EQ(entries.size(), 10u);
    // Each path's name in the report, written here apart from its row's: a row that shows
    // another's name fails. A new path's name goes here beside its row.
    const std::map<FastPath, std::string> pathNames = {{FastPath::kAvx512, "AVX-512"},
                                                       {FastPath::kAvx2, "AVX2"},
                                                       {FastPath::kBaseline, "baseline"}};
    const auto shown = pathNames.find(ChosenFastPath());
    ASSERT_NE(shown, pathNames.end())
        << "FastDCT took a path whose name in the report this test does not know: add it to "
           "pathNames in tests/run_context_test.cpp, as its row in dct/fast_dct_internals.h "
           "shows it";
    EXPECT_EQ(entries.at("fastdct_path"), shown->second);
    EXPECT_EQ(entries.at("compiler"), DCT_COMPILER);
    EXPECT_EQ(entries.at("build_type"), DCT_BUILD_TYPE);
#ifdef DCT_HAVE_FFTW
    EXPECT_EQ(entries.at("fftw"), FftwVersion());
#else
    EXPECT_EQ(entries.at("fftw"), "not built in");
#endif
#ifdef DCT_HAVE_OPENCV
    EXPECT_EQ(entries.at("opencv"), OpencvVersion());
#else
    EXPECT_EQ(entries.at("opencv"), "not built in");
#endif
    EXPECT_EQ(entries.at("pocketfft"), DCT_POCKETFFT_SOURCE);
#if defined(__GLIBC__)
    EXPECT_EQ(entries.at("c_library"), std::string("glibc ") + gnu_get_libc_version());
#endif
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
// This processor as the kernel reports it: the same family and model, and a hypervisor exactly
// where its flags say there is one.
TEST(RunContext, AgreesWithProcCpuinfoOnThisProcessor)
{
    std::FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (file == nullptr)
        GTEST_SKIP() << "/proc/cpuinfo cannot be read here";
    std::map<std::string, std::string> fields;
    char line[8192];
    while (std::fgets(line, sizeof line, file) != nullptr && line[0] != '\n') {
        std::string text = line;
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = text.substr(0, colon);
        name.erase(name.find_last_not_of(" \t") + 1);
        std::string value = text.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(" \n") + 1);
        fields[name] = value;
    }
    std::fclose(file);
    if (fields.count("cpu family") == 0 || fields.count("model") == 0 || fields.count("flags") == 0)
        GTEST_SKIP() << "/proc/cpuinfo names no family, model or flags here";
    const std::map<std::string, std::string> entries = ContextEntries();
    // Under valgrind or an emulator CPUID shows another processor than the kernel's.
    const std::string& processor = entries.at("processor");
    if (fields.count("model name") != 0 &&
        processor.compare(0, processor.find(" ("), fields["model name"]) != 0)
        GTEST_SKIP() << "CPUID shows " << processor << ", the kernel " << fields["model name"]
                     << ": an emulated processor";
    const std::string numbers = "family " + fields["cpu family"] + ", model " + fields["model"];
    const std::string bracketed = "(" + numbers + ")";
    EXPECT_TRUE(processor == numbers || (processor.size() > bracketed.size() &&
                                         processor.compare(processor.size() - bracketed.size(),
                                                           bracketed.size(), bracketed) == 0))
        << processor << " against " << numbers;
    const bool guest = (" " + fields["flags"] + " ").find(" hypervisor ") != std::string::npos;
    EXPECT_EQ(entries.at("hypervisor") != "none", guest) << entries.at("hypervisor");
}
#endif
