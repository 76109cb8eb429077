// The real program on older x86-64 processors, as qemu-x86_64 emulates them (-cpu MODEL): it
// must run to its end, where a path the processor lacks would end it with SIGILL, and print
// FastDCT's coefficients as it does on this machine.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "program_text.h"
#include "run_program.h"

namespace {

struct ProcessorRun {
    std::string model;
    std::string program;  // runs the program on that model
};

void PrintTo(const ProcessorRun& run, std::ostream* out)
{
    *out << run.model;
}

// DCT_PROCESSOR_RUNS lists "MODEL=PROGRAM", separated by '|'.
std::vector<ProcessorRun> ProcessorRuns()
{
    std::vector<ProcessorRun> runs;
    const std::string list = DCT_PROCESSOR_RUNS;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find('|', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(at, end - at);
        const std::size_t equals = entry.find('=');
        runs.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
        at = end + 1;
    }
    return runs;
}

// qemu warns of each feature of the model that it does not emulate (none that the program
// uses), each line opening with its own name: "qemu-x86_64: warning: TCG doesn't support ...".
std::string WithoutQemuWarnings(const std::string& errors)
{
    std::string kept;
    for (std::size_t at = 0; at < errors.size();) {
        std::size_t end = errors.find('\n', at);
        end = end == std::string::npos ? errors.size() : end + 1;
        const std::string line = errors.substr(at, end - at);
        const std::size_t warning = line.find(": warning: ");
        if (line.compare(0, 5, "qemu-") != 0 || warning == std::string::npos ||
            line.find(' ') < warning)
            kept += line;
        at = end;
    }
    return kept;
}

const std::string kSlowPrompt = "Push Enter for make Slow DCT\n";
const std::string kFastPrompt = "Push Enter for make Fast DCT\n";

class EmulatedProcessor : public testing::TestWithParam<ProcessorRun> {};

}  // namespace

// The direct sum calls the maths library's cos, which glibc picks by the processor (with fused
// multiply-adds where FMA and AVX2 are), so its rounding residues may print other digits; every
// other line must be this machine's.
TEST_P(EmulatedProcessor, PrintsThisMachinesFastDCTCoefficients)
{
    const std::string input = "1024\n1\n\n\n\n";
    const ProgramRun here = RunProgram(DCT_BENCHMARK_PATH, input);
    const ProgramRun there = RunProgram(GetParam().program, input);
    ASSERT_EQ(here.status, 0) << here.errors;
    EXPECT_EQ(there.signal, 0) << "signal 4 is SIGILL: an instruction the processor lacks";
    EXPECT_EQ(there.status, 0);
    EXPECT_EQ(WithoutQemuWarnings(there.errors), "");

    const std::string expected = MaskTimes(here.output);
    const std::string actual = MaskTimes(there.output);
    const std::size_t slow = expected.find(kSlowPrompt);
    const std::size_t fast = expected.find(kFastPrompt);
    ASSERT_NE(fast, std::string::npos);
    const std::size_t actualSlow = actual.find(kSlowPrompt);
    const std::size_t actualFast = actual.find(kFastPrompt);
    ASSERT_NE(actualFast, std::string::npos) << actual.substr(0, 300);
    // The ramp, then as many lines of the direct sum, then the fast phase and the exit.
    EXPECT_EQ(actual.substr(0, actualSlow), expected.substr(0, slow));
    EXPECT_EQ(LineCount(actual.substr(actualSlow, actualFast - actualSlow)),
              LineCount(expected.substr(slow, fast - slow)));
    EXPECT_EQ(actual.substr(actualFast), expected.substr(fast));
}

INSTANTIATE_TEST_SUITE_P(Models, EmulatedProcessor, testing::ValuesIn(ProcessorRuns()),
                         [](const testing::TestParamInfo<ProcessorRun>& info) {
                             return info.param.model;
                         });
