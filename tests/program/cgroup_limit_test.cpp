// The real program inside a memory cgroup of 1 GiB: arrays the machine could hold but the
// cgroup cannot are refused before they are touched, where the kernel would otherwise kill the
// process part way through the ramp. Needs root and a writable memory cgroup hierarchy.
#include <gtest/gtest.h>

#include <string>

#if defined(__linux__)

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "byte_sizes.h"
#include "driver/platform/memory_internals.h"
#include "run_program.h"

namespace {

const std::string kExpected =
    "Length of Array:\nNumber of repeats (from 5000 to 500000):\n"
    "\nNot enough memory for Array\n\nPush Enter for Exit\n";

// How a granted run's output begins.
const std::string kGranted =
    "Length of Array:\nNumber of repeats (from 5000 to 500000):\nLinear Array:\n0\n1\n2\n";

// Past this much output the ramp is printing: the arrays were granted.
constexpr std::size_t kMaxOutput = 4096;

struct Hierarchy {
    std::string dir;        // the process's own memory cgroup
    std::string limitFile;  // the limit's file name in a cgroup of this hierarchy
};

std::string Trimmed(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The directory of this process's memory cgroup: v1's memory hierarchy, else v2's.
bool FindHierarchy(Hierarchy& found)
{
    for (const bool v2 : {false, true}) {
        std::string cgroup;
        std::ifstream cgroups("/proc/self/cgroup");
        for (std::string line; std::getline(cgroups, line);) {
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
            if (v2 ? line.compare(0, 3, "0::") == 0
                   : controllers.find(",memory,") != std::string::npos)
                cgroup = line.substr(second + 1);
        }
        std::ifstream mounts("/proc/self/mountinfo");
        for (std::string line; !cgroup.empty() && std::getline(mounts, line);) {
            const std::size_t dash = line.find(" - ");
            if (dash == std::string::npos)
                continue;
            const std::string tail = line.substr(dash + 3) + ",";
            const bool fits = v2 ? tail.compare(0, 8, "cgroup2 ") == 0
                                 : tail.compare(0, 7, "cgroup ") == 0 &&
                                       (tail.find(",memory,") != std::string::npos ||
                                        tail.find(" memory,") != std::string::npos);
            if (!fits)
                continue;
            char root[4096], point[4096];
            if (std::sscanf(line.c_str(), "%*s %*s %*s %4095s %4095s", root, point) != 2)
                continue;
            const std::string top = root;
            if (cgroup.compare(0, top.size(), top) != 0)
                continue;
            found.dir = std::string(point) + (top == "/" ? cgroup : cgroup.substr(top.size()));
            found.limitFile = v2 ? "memory.max" : "memory.limit_in_bytes";
            return true;
        }
    }
    return false;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.flush();
    return static_cast<bool>(file);
}

// A cgroup made for the test and removed when the test ends, passed or failed; the program it
// ran has exited by then, so the cgroup is empty.
struct TestCgroup {
    std::string dir;
    ~TestCgroup()
    {
        if (!dir.empty())
            rmdir(dir.c_str());
    }
};

struct CgroupRun {
    std::string output;
    int status = -1;
    bool stopped = false;  // stopped by the test for printing past kMaxOutput
    bool joined = true;
    bool started = true;
};

// In the child: joins the cgroup whose cgroup.procs file is procs.
bool JoinCgroup(void* procs)
{
    return WriteFile(*static_cast<const std::string*>(procs), std::to_string(getpid()));
}

// Runs the program with answers as input after the child joins the cgroup in dir.
CgroupRun RunInside(const std::string& dir, const std::string& answers)
{
    std::string procs = dir + "/cgroup.procs";
    ProgramOptions options;
    options.outputLimit = kMaxOutput;
    options.childSetup = JoinCgroup;
    options.childSetupArgument = &procs;
    const ProgramRun program = RunProgram(DCT_BENCHMARK_PATH, answers, options);
    CgroupRun run;
    run.output = program.output;
    run.status = program.status;
    run.stopped = program.stopped;
    run.joined = run.status != kChildSetupFailed;
    run.started = run.status != 127;
    return run;
}

// Makes a cgroup limited to limit bytes below the process's own and runs the program at N in
// it; false when this system does not let the test do that, with the reason in why.
bool RunLimited(const Hierarchy& hierarchy, unsigned long long limit, std::int32_t N,
                CgroupRun& run, std::string& why)
{
    TestCgroup cgroup;
    const std::string dir = hierarchy.dir + "/dct_cgroup_test_" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0755) != 0) {
        why = "cannot make a cgroup in " + hierarchy.dir + ": " + std::strerror(errno);
        return false;
    }
    cgroup.dir = dir;
    std::string written;
    std::ifstream limitFile;
    if (WriteFile(dir + "/" + hierarchy.limitFile, std::to_string(limit))) {
        limitFile.open(dir + "/" + hierarchy.limitFile);
        std::getline(limitFile, written);
    }
    if (Trimmed(written) != std::to_string(limit)) {
        why = "cannot set the memory limit of " + dir;
        return false;
    }
    run = RunInside(dir, std::to_string(N) + "\n1\n\n\n\n");
    if (!run.joined)
        why = "a process cannot join the cgroup " + dir;
    else if (!run.started)
        why = "the program cannot be started directly here (a cross build's program?)";
    return run.joined && run.started;
}

}  // namespace

// Every case makes cgroups of its own under this process's: as root, where a memory
// hierarchy is mounted.
class CgroupLimit : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "making a cgroup needs root";
        if (!FindHierarchy(hierarchy))
            GTEST_SKIP() << "no memory cgroup hierarchy is mounted";
    }

    Hierarchy hierarchy;
};

// Each N's arrays would fit the machine; the limit holds the arrays of one and only the
// arrays, not the transforms' scratch, of the other.
TEST_F(CgroupLimit, RefusesARunPastTheCgroupsLimitBeforeTouchingItsArrays)
{
    const struct {
        const char* name;
        std::int32_t N;
        unsigned long long limit;
    } cases[] = {
        {"N = 2^27: 3 GiB of arrays under 1 GiB", 1 << 27, 1024 * kMiB},
        {"N = 2^24: 384 MiB of arrays and 320 MiB of scratch under 512 MiB", 1 << 24, 512 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CgroupRun run;
        std::string why;
        if (!RunLimited(hierarchy, c.limit, c.N, run, why))
            GTEST_SKIP() << why;
        EXPECT_FALSE(run.stopped) << "the arrays were granted and the ramp printed";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output.substr(0, 300), kExpected);
    }
}

// The whole peak counts, the three arrays and FastDCT's 2.5 N doubles of scratch (44 N bytes):
// a limit a quarter array over a part of it (the arrays; with SlowDCT's N doubles; with
// FastDCT's 2 N but not its table), or a MiB short of it, leaves the program less room than its
// peak and more than the part whatever the few MiB it uses itself before it asks, and the run
// is refused before the ramp; 64 MiB over the whole peak it is granted and prints the ramp.
TEST_F(CgroupLimit, RefusesARunWhosePeakPassesTheLimitThoughAPartOfItFits)
{
    std::uint64_t machine = 0;
    if (!MemoryRoom("", machine))
        machine = UINT64_MAX;
    for (const int log2N : {24, 26, 27, 28}) {
        const std::int32_t N = std::int32_t{1} << log2N;
        const unsigned long long array = 8ull << log2N;
        const unsigned long long whole = 11 * array / 2;
        const struct {
            const char* name;
            unsigned long long limit;
            bool granted;
        } rows[] = {
            {"a quarter array over the three arrays", 3 * array + array / 4, false},
            {"a quarter array over the arrays and SlowDCT's scratch", 4 * array + array / 4, false},
            {"a quarter array over the arrays and FastDCT's scratch without its table",
             5 * array + array / 4, false},
            {"a MiB short of the whole peak", whole - kMiB, false},
            {"64 MiB over the whole peak", whole + 64 * kMiB, true},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE("N = 2^" + std::to_string(log2N) + ", limit " +
                         std::to_string(row.limit / kMiB) + " MiB, " + row.name);
            // A 32-bit process's free addresses may not hold a peak past 2 GiB in its pieces.
            const bool narrow = sizeof(void*) < 8 && log2N > 24;
            if (row.granted && (narrow || machine < row.limit)) {
                std::printf("N = 2^%d: not granted here, whose %s\n", log2N,
                            narrow ? "32-bit addresses may not hold it"
                                   : "machine has less room than the limit");
                continue;
            }
            CgroupRun run;
            std::string why;
            if (!RunLimited(hierarchy, row.limit, N, run, why))
                GTEST_SKIP() << why;
            if (row.granted) {
                EXPECT_TRUE(run.stopped) << "the run was refused: " << run.output.substr(0, 300);
                EXPECT_EQ(run.output.substr(0, kGranted.size()), kGranted);
            } else {
                EXPECT_FALSE(run.stopped) << "the run was granted and the ramp printed";
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.output.substr(0, 300), kExpected);
            }
        }
    }
}

#else

TEST(CgroupLimit, RefusesARunPastTheCgroupsLimitBeforeTouchingItsArrays)
{
    GTEST_SKIP() << "memory cgroups are Linux's";
}

TEST(CgroupLimit, RefusesARunWhosePeakPassesTheLimitThoughAPartOfItFits)
{
    GTEST_SKIP() << "memory cgroups are Linux's";
}

#endif
