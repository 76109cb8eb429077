// FastDCT on each processor path of the table (dct/fast_dct_internals.h) that this build holds
// and the processor runs, forced in turn, against the plain scalar transcription: bit for bit,
// on random inputs of every power of two, far enough for the depth-first blocks (from
// N = 2048) and the two-pass sweeps (from N = 64) to run.
//
// The default run takes every length up to 2^18 with a few seeds; DCT_LONG_TESTS=1 in the
// environment takes every length up to 2^22 with many more.
#include "dct/fast_dct_internals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bench/dct_inputs.h"
#include "bench/plain_fast_dct.h"
#include "dct/dct.h"

namespace {

bool LongRun()
{
    const char* value = std::getenv("DCT_LONG_TESTS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Zeros of both signs, subnormals and ordinary values mixed: a butterfly that computes
// -(b - a) for a - b, or adds in the other order of a subtraction, shows in the sign of a zero.
void SignedZerosAndSubnormals(std::mt19937_64& engine, std::vector<double>& x)
{
    for (double& v : x) {
        const std::uint64_t bits = engine();
        const double sign = (bits & 1) != 0 ? -1.0 : 1.0;
        switch ((bits >> 1) % 4) {
        case 0: v = sign * 0.0; break;
        case 1: v = sign * std::ldexp(static_cast<double>((bits >> 8) % 1000 + 1), -1074); break;
        case 2: v = sign * 2.0; break;
        default: v = sign * UnitFromBits(engine()); break;
        }
    }
}

struct InputKind {
    const char* name;
    void (*fill)(std::mt19937_64&, std::vector<double>&);
};

const InputKind kInputKinds[] = {{"uniform", Uniform},
                                 {"wide exponents", WideExponents},
                                 {"signed zeros and subnormals", SignedZerosAndSubnormals}};

class FastDCTPaths : public testing::TestWithParam<FastPathRow> {};

}  // namespace

// A path's row by its label. Outside the anonymous namespace, in the row's own, where
// GoogleTest's printer looks for it.
void PrintTo(const FastPathRow& row, std::ostream* out)
{
    *out << row.label;
}

TEST_P(FastDCTPaths, GiveThePlainTranscriptionsBits)
{
    const char* why = "";
    if (!FastPathRuns(GetParam().path, &why))
        GTEST_SKIP() << GetParam().label << ": " << why;
    const std::int32_t largest = LongRun() ? (1 << 22) : (1 << 18);
    const unsigned seeds = LongRun() ? 32 : 2;
    for (std::int32_t N = 2; N <= largest; N *= 2) {
        for (unsigned seed = 0; seed < seeds; ++seed) {
            for (const InputKind& kind : kInputKinds) {
                SCOPED_TRACE(std::string(kind.name) + " N=" + std::to_string(N) +
                             " seed=" + std::to_string(seed));
                std::mt19937_64 engine(1000003u * seed + static_cast<unsigned>(N));
                std::vector<double> fast(static_cast<std::size_t>(N));
                kind.fill(engine, fast);
                std::vector<double> plain = fast;
                FastDCTOnPath(fast.data(), N, GetParam().path);
                PlainFastDCT(plain.data(), N);
                if (std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(double)) == 0)
                    continue;
                for (std::int32_t k = 0; k < N; ++k) {
                    std::uint64_t a;
                    std::uint64_t b;
                    std::memcpy(&a, &fast[k], sizeof a);
                    std::memcpy(&b, &plain[k], sizeof b);
                    ASSERT_EQ(a, b) << "first differing output k=" << k << ": " << fast[k]
                                    << " against " << plain[k];
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachPath, FastDCTPaths, testing::ValuesIn(kFastPaths),
                         [](const testing::TestParamInfo<FastPathRow>& info) {
                             return std::string(info.param.label);
                         });

TEST(FastPathRuns, AlwaysRunsTheBaseline)
{
    const char* why = nullptr;
    EXPECT_TRUE(FastPathRuns(FastPath::kBaseline, &why));
    EXPECT_EQ(why, nullptr);
}

// The path FastDCT takes is the widest one the processor runs, by the rows' widths rather than
// their order, and FastDCT gives its bits.
TEST(ChosenFastPath, IsTheWidestPathThatRuns)
{
    const FastPathRow* widest = &FastPathRowOf(FastPath::kBaseline);
    for (const FastPathRow& row : kFastPaths) {
        if (FastPathRuns(row.path, nullptr) && row.width > widest->width)
            widest = &row;
    }
    EXPECT_EQ(static_cast<int>(ChosenFastPath()), static_cast<int>(widest->path));
}

// On an emulated processor (ctest runs this program under qemu-x86_64 -cpu MODEL where qemu is
// present) DCT_EXPECTED_FAST_PATH names the path that model must get, known from what the
// model has rather than from the dispatch's own query: a dispatch that picks a path the model
// lacks ends with SIGILL before this, and one that never picks a path the model has fails here.
TEST(ChosenFastPath, IsThePathTheEmulatedProcessorHas)
{
    const char* expected = std::getenv("DCT_EXPECTED_FAST_PATH");
    if (expected == nullptr)
        GTEST_SKIP() << "no emulated processor (DCT_EXPECTED_FAST_PATH is not set)";
    const char* chosen = "none";
    for (const FastPathRow& row : kFastPaths) {
        if (row.path == ChosenFastPath())
            chosen = row.label;
    }
    EXPECT_STREQ(chosen, expected)
        << "the path each emulated model must take is named in tests/CMakeLists.txt (its list "
           "of models, MODEL=LABEL): a new path that the model runs, or that needs what it "
           "lacks, changes it there";
}

// A path the processor cannot run must not be run, and must not leave anything that could
// pass for coefficients.
TEST(FastDCTOnPath, FillsWithNaNOnAPathThatDoesNotRun)
{
    bool tried = false;
    for (const FastPathRow& row : kFastPaths) {
        const char* why = nullptr;
        if (FastPathRuns(row.path, &why))
            continue;
        EXPECT_NE(why, nullptr);
        tried = true;
        std::vector<double> x(64, 1.0);
        FastDCTOnPath(x.data(), 64, row.path);
        for (double v : x)
            ASSERT_TRUE(std::isnan(v));
    }
    if (!tried)
        GTEST_SKIP() << "every path runs on this processor in this build";
}
