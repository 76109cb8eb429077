// MemoryRoom over small copies of the files Linux shows: meminfo, the process's cgroup lines,
// its mounts, and the cgroup v1 and v2 limit and usage files.
#include "driver/platform_linux.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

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
        root_ = fs::temp_directory_path() / ("memory_room_" + std::to_string(random()));
        fs::create_directories(root_);
        for (const File& file : files) {
            const fs::path path = root_ / file.path.substr(1);
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << file.text;
        }
    }
    ~FakeTree()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string Root() const { return root_.string(); }

private:
    fs::path root_;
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
        {"a unit that is not kB", {{"/proc/meminfo", "MemAvailable: 1 GB\nSwapFree: 0 kB\n"}},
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
