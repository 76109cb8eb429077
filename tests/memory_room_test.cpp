// MemoryRoom over small copies of the files Linux shows: meminfo, the process's cgroup lines,
// its mounts, and the cgroup v1 and v2 limit and usage files. FreeAddressRanges over copies of
// a 32-bit process's memory map, the whole check against such copies, and the address space the
// running process has.
#include "driver/platform/memory_internals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "byte_sizes.h"
#include "driver/dialogue.h"

namespace {

namespace fs = std::filesystem;

// A machine with 8 GiB available and 1 GiB of swap free: more than every cgroup below.
const char kMeminfo[] =
    "MemTotal:       16777216 kB\n"
    "MemFree:         1048576 kB\n"
    "MemAvailable:    8388608 kB\n"
    "SwapTotal:       2097152 kB\n"
    "SwapFree:        1048576 kB\n";
constexpr std::uint64_t kMachine = 9 * kGiB;

const char kMountsV1[] =
    "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n";
const char kMountsV2[] =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
const char kV1[] = "/sys/fs/cgroup/memory";
const char kV2[] = "/sys/fs/cgroup";

std::string Count(std::uint64_t bytes)
{
    return std::to_string(bytes) + "\n";
}

struct File {
    std::string path;  // below the tree's root
    std::string text;
};

struct Case {
    const char* name;
    std::vector<File> files;
    bool known;
    std::uint64_t bytes;
};

// A fresh directory per case, removed afterwards.
class FakeTree {
public:
    explicit FakeTree(const std::vector<File>& files)
    {
        std::mt19937_64 random(std::random_device{}());
        root = fs::temp_directory_path() / ("memory_room_" + std::to_string(random()));
        fs::create_directories(root);
        for (const File& file : files) {
            const fs::path path = root / file.path.substr(1);
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << file.text;
        }
    }
    ~FakeTree()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string Root() const { return root.string(); }

private:
    fs::path root;
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const FakeTree tree(c.files);
    std::uint64_t bytes = 12345;
    EXPECT_EQ(MemoryRoom(tree.Root().c_str(), bytes), c.known);
    EXPECT_EQ(bytes, c.known ? c.bytes : 12345u) << "MiB: " << bytes / kMiB;
}

}  // namespace

TEST(MemoryRoom, TakesTheMachinesAvailableMemoryAndFreeSwap)
{
    const Case cases[] = {
        {"available and free swap", {{"/proc/meminfo", kMeminfo}}, true, kMachine},
        {"no swap at all",
         {{"/proc/meminfo", "MemAvailable: 1024 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n"}},
         true,
         kMiB},
        {"nothing readable", {}, false, 0},
        {"an old kernel without MemAvailable",
         {{"/proc/meminfo", "MemTotal: 1024 kB\nMemFree: 512 kB\nSwapFree: 0 kB\n"}},
         false,
         0},
        {"garbage", {{"/proc/meminfo", "MemAvailable: lots kB\nSwapFree: 0 kB\n"}}, false, 0},
        {"a unit that is not kB",
         {{"/proc/meminfo", "MemAvailable: 1 GB\nSwapFree: 0 kB\n"}},
         false,
         0},
        {"a count past 64 bits",
         {{"/proc/meminfo", "MemAvailable: 18446744073709551615 kB\nSwapFree: 0 kB\n"}},
         false,
         0},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(MemoryRoom, TakesWhatTheProcesssCgroupStillAllows)
{
    const std::string v1 = kV1;
    const std::string v2 = kV2;
    const Case cases[] = {
        {"v1: limit less usage",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "5:pids:/\n4:memory:/box/run\n2:cpu,cpuacct:/\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/run/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "/box/run/memory.usage_in_bytes", Count(100 * kMiB)}},
         true,
         kGiB - 100 * kMiB},
        {"v1: its largest count means no limit",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/box/memory.usage_in_bytes", Count(100 * kMiB)}},
         true,
         kMachine},
        {"v1: the controller in a list of several",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:cpu,memory:/box\n"},
          {"/proc/self/mountinfo",
           "36 32 0:33 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,cpu,memory\n"},
          {v1 + "/box/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "/box/memory.usage_in_bytes", "0\n"}},
         true,
         kGiB},
        {"v2: memory.max less memory.current",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "0::/user.slice/run.scope\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v2 + "/user.slice/run.scope/memory.max", Count(2 * kGiB)},
          {v2 + "/user.slice/run.scope/memory.current", Count(kGiB)}},
         true,
         kGiB},
        {"v2: max",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "0::/run.scope\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v2 + "/run.scope/memory.max", "max\n"},
          {v2 + "/run.scope/memory.current", Count(kGiB)}},
         true,
         kMachine},
        {"a limit below the machine's room, no meminfo",
         {{"/proc/self/cgroup", "0::/run.scope\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v2 + "/run.scope/memory.max", Count(kGiB)}},
         true,
         kGiB},
        {"usage past the limit leaves nothing",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "0::/run.scope\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v2 + "/run.scope/memory.max", Count(kGiB)},
          {v2 + "/run.scope/memory.current", Count(kGiB + 4096)}},
         true,
         0},
        {"usage unreadable: the limit alone",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/memory.limit_in_bytes", Count(kGiB)}},
         true,
         kGiB},
        {"a garbage limit is no limit",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/memory.limit_in_bytes", "1073741824 bytes\n"},
          {v1 + "/box/memory.usage_in_bytes", "0\n"}},
         true,
         kMachine},
        {"a negative limit is no limit",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/memory.limit_in_bytes", "-1\n"}},
         true,
         kMachine},
        {"an empty limit file is no limit",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/memory.limit_in_bytes", ""}},
         true,
         kMachine},
        {"the cgroup named but its hierarchy not mounted",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v1 + "/box/memory.limit_in_bytes", Count(kGiB)}},
         true,
         kMachine},
        {"mounted but the process in no memory cgroup",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "2:cpu,cpuacct:/box\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/box/memory.limit_in_bytes", Count(kGiB)}},
         true,
         kMachine},
    };
    for (const Case& c : cases)
        Check(c);
}

// A parent's limit holds its children's usage too, so the least room on the way up counts.
TEST(MemoryRoom, WalksUpTheHierarchy)
{
    const std::string v1 = kV1;
    const std::string v2 = kV2;
    const Case cases[] = {
        {"v1: the parent has less room than the child",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box/run\n"},
          {"/proc/self/mountinfo", kMountsV1},
          {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/box/memory.limit_in_bytes", Count(512 * kMiB)},
          {v1 + "/box/memory.usage_in_bytes", Count(400 * kMiB)},
          {v1 + "/box/run/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "/box/run/memory.usage_in_bytes", Count(100 * kMiB)}},
         true,
         112 * kMiB},
        {"v2: a grandparent's limit, no limit on the way",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "0::/a/b/c\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v2 + "/a/memory.max", Count(3 * kGiB)},
          {v2 + "/a/memory.current", Count(kGiB)},
          {v2 + "/a/b/memory.max", "max\n"},
          {v2 + "/a/b/c/memory.max", "max\n"}},
         true,
         2 * kGiB},
        {"v2: the hierarchy's own top is read too",
         {{"/proc/self/cgroup", "0::/a\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {v2 + "/memory.max", Count(kGiB)},
          {v2 + "/a/memory.max", "max\n"}},
         true,
         kGiB},
        {"nothing above the mount point is read",
         {{"/proc/self/cgroup", "0::/a\n"},
          {"/proc/self/mountinfo", kMountsV2},
          {"/sys/fs/memory.max", Count(kGiB)},
          {"/sys/memory.max", Count(kGiB)},
          {v2 + "/a/memory.max", "max\n"}},
         false,
         0},
        {"both hierarchies: the v1 memory limit where v2 has no controller",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/box\n1:name=systemd:/\n0::/\n"},
          {"/proc/self/mountinfo",
           std::string(kMountsV1) +
               "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"},
          {v1 + "/box/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "/box/memory.usage_in_bytes", "0\n"}},
         true,
         kGiB},
        {"both hierarchies limited: the smaller",
         {{"/proc/self/cgroup", "4:memory:/box\n0::/run\n"},
          {"/proc/self/mountinfo",
           std::string(kMountsV1) +
               "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"},
          {v1 + "/box/memory.limit_in_bytes", Count(kGiB)},
          {"/sys/fs/cgroup/unified/run/memory.max", Count(kGiB / 2)}},
         true,
         kGiB / 2},
    };
    for (const Case& c : cases)
        Check(c);
}

// A container's mount shows its hierarchy from the container's own cgroup down.
TEST(MemoryRoom, FindsTheCgroupBelowTheMountsRoot)
{
    const std::string v1 = kV1;
    const Case cases[] = {
        {"the mount shows the process's own cgroup",
         {{"/proc/self/cgroup", "4:memory:/docker/abc\n"},
          {"/proc/self/mountinfo",
           "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {v1 + "/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "/memory.usage_in_bytes", Count(kMiB)}},
         true,
         kGiB - kMiB},
        {"the mount shows an ancestor",
         {{"/proc/self/cgroup", "4:memory:/docker/abc/run\n"},
          {"/proc/self/mountinfo",
           "36 32 0:33 /docker /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {v1 + "/abc/run/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "/abc/memory.limit_in_bytes", Count(kGiB / 4)}},
         true,
         kGiB / 4},
        {"the cgroup is not below the mount's root",
         {{"/proc/self/cgroup", "4:memory:/dockerfile/run\n"},
          {"/proc/self/mountinfo",
           "36 32 0:33 /docker /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {v1 + "/memory.limit_in_bytes", Count(kGiB)},
          {v1 + "file/run/memory.limit_in_bytes", Count(kGiB)}},
         false,
         0},
        {"a mount point with an escaped space",
         {{"/proc/self/cgroup", "0::/run\n"},
          {"/proc/self/mountinfo", "30 23 0:26 / /cg\\040two rw - cgroup2 cgroup2 rw\n"},
          {"/cg two/run/memory.max", Count(kGiB)}},
         true,
         kGiB},
        {"a mountinfo line cut short",
         {{"/proc/self/cgroup", "0::/run\n"},
          {"/proc/self/mountinfo", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2\n"},
          {std::string(kV2) + "/run/memory.max", Count(kGiB)}},
         false,
         0},
    };
    for (const Case& c : cases)
        Check(c);
}

// The running system's own files: some bound is always there on Linux, and it is no more than
// what any machine has.
TEST(MemoryRoom, ReadsTheRunningSystem)
{
#if defined(__linux__)
    std::uint64_t bytes = 0;
    ASSERT_TRUE(MemoryRoom("", bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, 1ull << 50);
#else
    GTEST_SKIP() << "the files read are Linux's";
#endif
}

namespace {

// Memory maps of 32-bit processes, shortened: the program, its libraries, its stack.
// qemu-i386 given a 3 GiB address space (QEMU_RESERVED_VA=0xC0000000, as on a 32-bit kernel)
// puts the libraries and the stack just below 1 GiB and the program at 1 GiB.
const char kQemuIn3GiB[] =
    "3f591000-3f7ac000 r--p 00000000 fe:00 335353     /lib/libc.so.6\n"
    "3f7ac000-3f7bb000 rw-p 00000000 00:00 0\n"
    "3f7c7000-3f7ff000 r--p 00000000 fe:00 1138879    /lib/ld-linux.so.2\n"
    "3f800000-40000000 rw-p 00000000 00:00 0          [stack]\n"
    "40000000-40005000 r--p 00000000 fe:00 10953355   /usr/bin/dct_benchmark\n"
    "40005000-40027000 rw-p 00000000 00:00 0\n";
// A 32-bit x86 program on a 64-bit kernel: 4 GiB, the program at 1.35 GiB, the rest at the top.
const char kX86On64BitKernel[] =
    "5661d000-56622000 r--p 00000000 fe:00 10953355   /usr/bin/dct_benchmark\n"
    "57156000-57178000 rw-p 00000000 00:00 0          [heap]\n"
    "f7cc4000-f7eec000 r-xp 00000000 fe:00 335353     /lib/libc.so.6\n"
    "f7ef8000-f7f37000 r-xp 00000000 fe:00 335350     /lib/ld-linux.so.2\n"
    "ffadb000-ffafc000 rw-p 00000000 00:00 0          [stack]\n";
// A 32-bit ARM kernel with the 3 GiB split puts a position-independent program at two thirds
// of the range, and its vector page above the range.
const char kArmOn32BitKernel[] =
    "7f555000-7f557000 r-xp 00000000 b3:02 1234       /usr/bin/dct_benchmark\n"
    "7f566000-7f567000 rw-p 00001000 b3:02 1234       /usr/bin/dct_benchmark\n"
    "80000000-80021000 rw-p 00000000 00:00 0          [heap]\n"
    "b6d00000-b6f00000 r-xp 00000000 b3:02 2345       /lib/libc.so.6\n"
    "b6f10000-b6f30000 r-xp 00000000 b3:02 3456       /lib/ld-linux-armhf.so.3\n"
    "bee00000-bee21000 rw-p 00000000 00:00 0          [stack]\n"
    "ffff0000-ffff1000 r-xp 00000000 00:00 0          [vectors]\n";

constexpr std::uint64_t k3GiB = 3 * kGiB;
constexpr std::uint64_t k4GiB = 4 * kGiB;

// The free ranges read from a copy of maps, largest first; empty when none could be read.
std::vector<std::uint64_t> Ranges(const std::string& maps, std::uint64_t top, bool& read)
{
    const FakeTree tree(std::vector<File>{{"/proc/self/maps", maps}});
    std::uint64_t ranges[kMaxFreeRanges];
    int count = -1;
    read = FreeAddressRanges(tree.Root().c_str(), top, ranges, count);
    if (!read)
        return {};
    std::vector<std::uint64_t> sorted(ranges, ranges + count);
    std::sort(sorted.rbegin(), sorted.rend());
    return sorted;
}

// A path made of address-like text, longer than any line a reader would hold at once.
std::string LongPathLine()
{
    std::string line = "10000000-10001000 r--p 00000000 fe:00 1 ";
    while (line.size() < 3 * 4096)
        line += "/20000000-30000000";
    return line + "\n";
}

}  // namespace

// The gaps between mappings, from the lowest mappable address to the top of the range: the
// stack's guard gap is not free, and nothing at or above the top counts.
TEST(FreeAddressRanges, ReadsTheGapsBetweenTheMappings)
{
    std::string manyGaps;
    for (std::uint64_t i = 1; i <= 20; ++i) {
        // One page mapped at the end of each growing gap: gap i is i MiB.
        const std::uint64_t start = i * (i + 1) / 2 * kMiB + (i - 1) * 4096;
        char line[64];
        std::snprintf(line, sizeof line, "%llx-%llx r--p 00000000 00:00 0\n",
                      static_cast<unsigned long long>(start),
                      static_cast<unsigned long long>(start + 4096));
        manyGaps += line;
    }
    const struct {
        const char* name;
        std::string maps;
        std::uint64_t top;
        std::vector<std::uint64_t> ranges;  // largest first
    } cases[] = {
        {"qemu-i386 in 3 GiB",
         kQemuIn3GiB,
         k3GiB,
         {0xc0000000 - 0x40027000, 0x3f591000 - 0x10000, 0x3f7c7000 - 0x3f7bb000}},
        {"x86 on a 64-bit kernel",
         kX86On64BitKernel,
         k4GiB,
         {0xf7cc4000 - 0x57178000, 0x5661d000 - 0x10000, 0xff9db000 - 0xf7f37000,
          0x57156000 - 0x56622000, k4GiB - 0xffafc000, 0xf7ef8000 - 0xf7eec000}},
        {"ARM on a 32-bit kernel, its vectors above the top",
         kArmOn32BitKernel,
         k3GiB,
         {0x7f555000 - 0x10000, 0xb6d00000 - 0x80021000, 0xbed00000 - 0xb6f30000,
          k3GiB - 0xbee21000, 0x80000000 - 0x7f567000, 0xb6f10000 - 0xb6f00000,
          0x7f566000 - 0x7f557000}},
        {"a stack keeps its guard gap",
         "00400000-00500000 rw-p 0 0:0 0 [stack]\n",
         kGiB,
         {kGiB - 0x500000, 0x300000 - 0x10000}},
        {"nothing mapped", "", kGiB, {kGiB - 0x10000}},
        {"a path longer than a line",
         LongPathLine(),
         kGiB,
         {kGiB - 0x10001000, 0x10000000 - 0x10000}},
        {"more gaps than are kept: the largest", manyGaps, 20 * 21 / 2 * kMiB + 20 * 4096, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool read = false;
        const std::vector<std::uint64_t> ranges = Ranges(c.maps, c.top, read);
        EXPECT_TRUE(read);
        if (c.ranges.empty()) {
            // Gaps of 1 .. 20 MiB less the one below the first page: the largest 16 are 5 .. 20.
            ASSERT_EQ(ranges.size(), static_cast<std::size_t>(kMaxFreeRanges));
            EXPECT_EQ(ranges.front(), 20 * kMiB);
            EXPECT_EQ(ranges.back(), 5 * kMiB);
        } else {
            EXPECT_EQ(ranges, c.ranges);
        }
    }
}

TEST(FreeAddressRanges, KnowsNothingFromAFileItCannotRead)
{
    for (const char* maps : {"not a memory map\n", "40000000-3fff0000 r--p 0 0:0 0\n"}) {
        SCOPED_TRACE(maps);
        bool read = true;
        Ranges(maps, k3GiB, read);
        EXPECT_FALSE(read);
    }
    std::uint64_t ranges[kMaxFreeRanges];
    int count = 7;
    const FakeTree empty({});
    EXPECT_FALSE(FreeAddressRanges(empty.Root().c_str(), k3GiB, ranges, count));
    EXPECT_EQ(count, 7);
}

// A run at N holds FastDCT's scratch of 2 N doubles, the three arrays of N and FastDCT's table
// of N / 2 at once. At N = 2^26 that is 2.75 GiB: less than a 3 GiB range holds in all, but no
// arrangement of the blocks fits the pieces qemu or an ARM kernel leaves, while a 32-bit
// program on a 64-bit kernel has room.
TEST(FreeAddressRanges, TellWhetherARunsBlocksFit)
{
    const struct {
        const char* name;
        const char* maps;
        std::uint64_t top;
        int log2N;
        bool fits;
    } cases[] = {
        {"qemu-i386 in 3 GiB, N = 2^26", kQemuIn3GiB, k3GiB, 26, false},
        {"qemu-i386 in 3 GiB, N = 2^25", kQemuIn3GiB, k3GiB, 25, true},
        {"qemu-i386 in 4 GiB, N = 2^26", kQemuIn3GiB, k4GiB, 26, true},
        {"x86 on a 64-bit kernel, N = 2^26", kX86On64BitKernel, k4GiB, 26, true},
        {"x86 on a 64-bit kernel, N = 2^27", kX86On64BitKernel, k4GiB, 27, false},
        {"ARM on a 32-bit kernel, N = 2^26", kArmOn32BitKernel, k3GiB, 26, false},
        {"ARM on a 32-bit kernel, N = 2^25", kArmOn32BitKernel, k3GiB, 25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeTree tree(std::vector<File>{{"/proc/self/maps", c.maps}});
        std::uint64_t ranges[kMaxFreeRanges];
        int count = 0;
        ASSERT_TRUE(FreeAddressRanges(tree.Root().c_str(), c.top, ranges, count));
        const std::uint64_t array = sizeof(double) << c.log2N;
        const std::uint64_t blocks[] = {2 * array, array, array, array, array / 2};
        EXPECT_EQ(BlocksFit(blocks, 5, 4096, ranges, count), c.fits);
    }
}

namespace {

std::string MeminfoWithAvailable(std::uint64_t kB)
{
    return "MemTotal: 33554432 kB\nMemAvailable: " + std::to_string(kB) +
           " kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
}

}  // namespace

// The whole check against a fixture's room: a run whose peak (44 N bytes) fits what the
// machine has available is granted in a 64-bit process, whose addresses hold any run, and in a
// 32-bit one only while its blocks also fit the free ranges of its addresses, read from this
// process's own memory map copied into the fixture. Nothing is allocated.
TEST(MemoryCanHoldBlocks, GrantsARunWhosePeakFitsTheRoom)
{
    constexpr std::uint64_t k22GiBInkB = 22 * kGiB / 1024;
    const bool wide = sizeof(void*) > 4;
    const struct {
        const char* name;
        std::uint64_t availableKB;
        int log2N;
        bool granted;
    } cases[] = {
        {"N = 2^20 in 22 GiB", k22GiBInkB, 20, true},
        {"N = 2^27, 5.5 GiB, in 22 GiB", k22GiBInkB, 27, wide},
        {"N = 2^29, exactly 22 GiB, in 22 GiB", k22GiBInkB, 29, wide},
        {"N = 2^29 in 4 kB less than 22 GiB", k22GiBInkB - 4, 29, false},
        {"N = 2^27 in 5 GiB", 5 * kGiB / 1024, 27, false},
    };
    std::ifstream maps("/proc/self/maps");
    const std::string ownMaps{std::istreambuf_iterator<char>(maps),
                              std::istreambuf_iterator<char>()};
    ASSERT_FALSE(ownMaps.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeTree tree(std::vector<File>{
            {"/proc/meminfo", MeminfoWithAvailable(c.availableKB)}, {"/proc/self/maps", ownMaps}});
        // In 64 bits: a 32-bit size_t would wrap at 2^29 doubles.
        const std::uint64_t array = std::uint64_t{sizeof(double)} << c.log2N;
        const std::uint64_t blocks[] = {2 * array, array, array, array, array / 2};
        MemoryFacts facts;
        ReadMemoryFactsUnder(tree.Root().c_str(), facts);
        EXPECT_EQ(FactsHoldBlocks(facts, blocks, 5), c.granted);
    }
}

// The running process's own range: one of the sizes kernels give a 32-bit process, above
// everything the process has mapped.
TEST(AddressSpaceTop, FindsTheRangeOfThisProcess)
{
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "a 64-bit process's range is not looked for";
    std::uint64_t top = 0;
    ASSERT_TRUE(AddressSpaceTop(top));
    EXPECT_TRUE(top == kGiB || top == 2 * kGiB || top == k3GiB || top == k4GiB) << top;
    const int local = 0;
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(&local), top);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(&Ranges), top);
    std::uint64_t ranges[kMaxFreeRanges];
    int count = 0;
    ASSERT_TRUE(FreeAddressRanges("", top, ranges, count));
    EXPECT_GT(count, 0);
}

namespace {

// The parts of a run's peak at N, in bytes, each less than the whole: what a check that left
// a block out would compare with the room.
struct PeakPart {
    const char* name;
    std::uint64_t arrays;  // its size in arrays of N doubles
};

const PeakPart kPeakParts[] = {
    {"the three arrays", 3},
    {"the arrays and SlowDCT's scratch", 4},
    {"the arrays and FastDCT's scratch without its table", 5},
};

// From 44 KiB at N = 2^10 to 11 GiB at N = 2^28.
const int kPeakLog2Ns[] = {10, 16, 20, 24, 27, 28};

std::string RoomText(std::uint64_t bytes)
{
    if (bytes >= 4 * kGiB)
        return std::to_string(bytes / kGiB) + " GiB + " + std::to_string(bytes % kGiB) + " B";
    return std::to_string(bytes) + " B";
}

}  // namespace

// The room a cgroup v2 fixture leaves (its limit less a usage of 3 MiB, to the byte), between
// a part of the run's peak (the three arrays; with SlowDCT's N doubles; with FastDCT's 2 N
// but not its table of N / 2) and the whole peak of 44 N bytes, refuses the run; the whole
// peak, and a byte more, grants it. The blocks are the dialogue's own, PeakBlocks', so a peak
// that leaves any of them out shows here. No memory map in the fixture: only the room decides,
// in a 32-bit process too.
TEST(MemoryCanHoldBlocks, RefusesARoomBetweenAPartOfThePeakAndTheWhole)
{
    constexpr std::uint64_t kUsage = 3 * kMiB;
    for (const int log2N : kPeakLog2Ns) {
        const std::int32_t N = std::int32_t{1} << log2N;
        const std::uint64_t array = std::uint64_t{sizeof(double)} << log2N;
        const std::uint64_t whole = 44 * (std::uint64_t{1} << log2N);
        std::uint64_t blocks[kPeakBlocks];
        PeakBlocks(N, blocks);
        struct Row {
            std::string name;
            std::uint64_t room;
            bool granted;
        };
        std::vector<Row> rows;
        for (const PeakPart& part : kPeakParts)
            rows.push_back(
                {std::string("a byte over ") + part.name, part.arrays * array + 1, false});
        rows.push_back({"a byte short of the whole peak", whole - 1, false});
        rows.push_back({"the whole peak", whole, true});
        rows.push_back({"a byte over the whole peak", whole + 1, true});
        for (const Row& row : rows) {
            SCOPED_TRACE("N = 2^" + std::to_string(log2N) + ", room " + RoomText(row.room) + ", " +
                         row.name);
            const FakeTree tree(
                {{"/proc/meminfo", MeminfoWithAvailable(64 * kGiB / 1024)},
                 {"/proc/self/cgroup", "0::/run.scope\n"},
                 {"/proc/self/mountinfo", kMountsV2},
                 {std::string(kV2) + "/run.scope/memory.max", Count(row.room + kUsage)},
                 {std::string(kV2) + "/run.scope/memory.current", Count(kUsage)}});
            MemoryFacts facts;
            ReadMemoryFactsUnder(tree.Root().c_str(), facts);
            ASSERT_TRUE(facts.roomKnown);
            ASSERT_EQ(facts.room, row.room);
            ASSERT_FALSE(facts.rangesKnown);
            EXPECT_EQ(FactsHoldBlocks(facts, blocks, kPeakBlocks), row.granted);
        }
    }
}
