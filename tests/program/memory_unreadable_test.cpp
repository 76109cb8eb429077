// The memory check on Linux when none of the files it reads can be read: MemoryRoom then knows
// nothing, and the real program, in a mount namespace whose /proc and /sys hold nothing
// readable, grants a small N and runs through, leaving a large one to the allocation itself.
#include "driver/platform/memory_internals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include <sched.h>
#include <sys/mount.h>

#include "address_sanitizer.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Every file the memory check opens, each a directory in place of the file: opened, it gives
// nothing to read, whoever reads it (root too, who may read a file of mode 000).
const char* const kReadFiles[] = {
    "/proc/meminfo",
    "/proc/self/cgroup",
    "/proc/self/mountinfo",
    "/sys/fs/cgroup/memory.max",
    "/sys/fs/cgroup/memory.current",
    "/sys/fs/cgroup/memory/memory.limit_in_bytes",
    "/sys/fs/cgroup/memory/memory.usage_in_bytes",
};

void MakeUnreadable(const std::string& root)
{
    for (const char* path : kReadFiles)
        fs::create_directories(root + path);
}

// In the child: a mount namespace of its own whose /proc and /sys are empty file systems
// holding only unreadable entries.
bool IsolateFromTheFilesRead(void*)
{
    const bool isolated = unshare(CLONE_NEWNS) == 0 &&
                          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount("none", "/proc", "tmpfs", 0, "mode=755") == 0 &&
                          mount("none", "/sys", "tmpfs", 0, "mode=755") == 0;
    if (isolated)
        MakeUnreadable("");
    return isolated;
}

// The program, with input, with nothing readable, limited to addressSpace bytes when nonzero.
ProgramRun RunWithNothingReadable(const std::string& input, unsigned long long addressSpace)
{
    ProgramOptions options;
    options.addressSpaceBytes = addressSpace;
    options.childSetup = IsolateFromTheFilesRead;
    return RunProgram(DCT_BENCHMARK_PATH, input, options);
}

}  // namespace

// A copy of the tree in which each file the check reads is there but yields nothing.
TEST(MemoryRoom, KnowsNothingWhenNoFileCanBeRead)
{
    std::mt19937_64 random(std::random_device{}());
    const fs::path root =
        fs::temp_directory_path() / ("memory_unreadable_" + std::to_string(random()));
    MakeUnreadable(root.string());
    std::uint64_t bytes = 12345;
    EXPECT_FALSE(MemoryRoom(root.string().c_str(), bytes));
    EXPECT_EQ(bytes, 12345u);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// With nothing known the check stands aside: a small N runs as anywhere else, and one too
// large for the address space is refused by the allocation, with the program's own message.
TEST(MemoryCanHold, LeavesTheArraysToTheAllocationWhenNothingCanBeRead)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reads /proc/self/maps to start, and its shadow "
                        "memory admits no address-space limit";
#if defined(DCT_EMULATOR)
    GTEST_SKIP() << "the emulator reads /proc itself to start the program";
#endif
    const std::string small = "8\n1\n\n\n\n";
    const ProgramRun plain = RunProgram(DCT_BENCHMARK_PATH, small);
    ASSERT_EQ(plain.status, 0);
    const ProgramRun granted = RunWithNothingReadable(small, 0);
    if (granted.status == kChildSetupFailed)
        GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
    EXPECT_EQ(granted.status, 0);
    EXPECT_EQ(MaskTimes(granted.output), MaskTimes(plain.output));

    // 2^27 doubles are 1 GiB an array, three of them past a limit of 1 GiB.
    const ProgramRun refused = RunWithNothingReadable("134217728\n1\n\n\n\n", 1ull << 30);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output,
              "Length of Array:\nNumber of repeats (from 5000 to 500000):\n\n"
              "Not enough memory for Array\n\nPush Enter for Exit\n");
}
