// The scaling benchmark's variants and its accuracy reference: the kept-table variant and the
// rescaled library transforms (FFTW's REDFT10, OpenCV's cv::dct, pocketfft's DCT-II) agree
// with SlowDCT, the arrays the timed loop and the kept table place start at their boundaries,
// the plain transcription gives FastDCT's bits at lengths beyond the golden test's, and the
// fast long double reference matches the direct one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bench/accuracy_reference.h"
#include "bench/dct_inputs.h"
#include "bench/kept_table_dct.h"
#include "bench/peer_dcts.h"
#include "bench/placed_arrays.h"
#include "bench/plain_fast_dct.h"
#include "dct/dct.h"

namespace {

std::vector<double> RandomInput(std::int32_t N)
{
    std::vector<double> x(static_cast<std::size_t>(N));
    UniformInput(x.data(), N, 7u + static_cast<std::uint64_t>(N));
    return x;
}

// SlowDCT's own error grows with N (its angles reach N pi before the cosine reduces them),
// to 3.4e-13 at N = 4096; a wrong scale or index gives errors of order 1.
constexpr double kAgreement = 1e-12;

// sqrt(sum (a - b)^2) / sqrt(sum b^2).
double RelativeDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<long double> reference(b.begin(), b.end());
    return RelativeL2Error(a.data(), reference.data(), static_cast<std::int32_t>(a.size()));
}

std::vector<double> Direct(std::vector<double> x)
{
    SlowDCT(x.data(), static_cast<std::int32_t>(x.size()));
    return x;
}

// A library's coefficients rescaled to ours: the whole array within SlowDCT's own error, and
// the mean alone, so a wrong DC scale (1/N against 1/(2N), 1/sqrt(N) against sqrt(N/2)) cannot
// hide in the norm of a long transform.
[[maybe_unused]] void ExpectRescaledAgrees(const std::vector<double>& x,
                                           const std::vector<double>& X)
{
    const std::vector<double> expected = Direct(x);
    EXPECT_LT(RelativeDistance(X, expected), kAgreement);
    EXPECT_NEAR(X[0], expected[0], kAgreement * std::fabs(expected[0]));
}

class Lengths : public testing::TestWithParam<std::int32_t> {};

}  // namespace

TEST_P(Lengths, KeptTableAgreesWithSlowDCT)
{
    const std::int32_t N = GetParam();
    std::vector<double> x = RandomInput(N);
    KeptTable kept;
    ASSERT_TRUE(MakeKeptTable(N, &kept));
    std::vector<double> X = x;
    KeptTableDCT(kept, X.data());
    // A second call on the kept state must not depend on what the first left behind.
    std::vector<double> again = x;
    KeptTableDCT(kept, again.data());
    ReleaseKeptTable(&kept);
    EXPECT_LT(RelativeDistance(X, Direct(x)), kAgreement);
    EXPECT_EQ(std::memcmp(X.data(), again.data(), X.size() * sizeof(double)), 0);
}

#ifdef DCT_HAVE_FFTW
TEST_P(Lengths, RescaledFftwAgreesWithSlowDCT)
{
    const std::int32_t N = GetParam();
    std::vector<double> x = RandomInput(N);
    FftwDCT fftw;
    ASSERT_TRUE(MakeFftwDCT(N, &fftw));
    std::vector<double> X = x;
    RunFftwDCT(fftw, X.data());
    ReleaseFftwDCT(&fftw);
    ExpectRescaledAgrees(x, X);
}
#endif

#ifdef DCT_HAVE_OPENCV
TEST_P(Lengths, RescaledOpencvAgreesWithSlowDCT)
{
    const std::int32_t N = GetParam();
    std::vector<double> x = RandomInput(N);
    std::vector<double> X = x;
    OpencvDCT(X.data(), N);
    ExpectRescaledAgrees(x, X);
}
#endif

#ifdef DCT_HAVE_POCKETFFT
TEST_P(Lengths, RescaledPocketfftAgreesWithSlowDCT)
{
    const std::int32_t N = GetParam();
    std::vector<double> x = RandomInput(N);
    std::vector<double> X = x;
    PocketfftDCT(X.data(), N);
    // Again, from pocketfft's cached plan: the second call must give the same bits.
    std::vector<double> again = x;
    PocketfftDCT(again.data(), N);
    ExpectRescaledAgrees(x, X);
    EXPECT_EQ(std::memcmp(X.data(), again.data(), X.size() * sizeof(double)), 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, Lengths,
                         testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 1024, 4096),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             return "N" + std::to_string(info.param);
                         });

// The fault this guards against: an array moved to its boundary by the wrong count, or out of
// its block, so that the timed loop's arrays lay wherever the allocator left them (a short
// row then had two speeds by where) or a row wrote past its block. Every count from a
// multiple of its boundary, the whole of it written inside the block (the sanitizers see a
// write past it).
TEST(PlaceDoubles, StartsTheArrayAtItsBoundaryInsideItsBlock)
{
    for (std::size_t boundary : {kLineBytes, kPageBytes}) {
        for (std::size_t count : {1, 7, 8, 513, 4096}) {
            SCOPED_TRACE(std::to_string(count) + " doubles from a multiple of " +
                         std::to_string(boundary));
            PlacedDoubles placed;
            ASSERT_TRUE(PlaceDoubles(count, boundary, &placed));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(placed.values) % boundary, 0u);
            EXPECT_GE(placed.values, placed.block);
            EXPECT_LT(static_cast<std::size_t>(placed.values - placed.block),
                      boundary / sizeof(double));
            for (std::size_t i = 0; i < count; ++i)
                placed.values[i] = static_cast<double>(i);
            EXPECT_EQ(placed.values[count - 1], static_cast<double>(count - 1));
            ReleasePlacedDoubles(&placed);
            EXPECT_EQ(placed.block, nullptr);
        }
    }
}

// The fault this guards against: the kept table's scratch placed where the allocator left
// it, or over the end of its tables. Both start at a cache line, the scratch past the N - 1
// table entries.
TEST(KeptTable, KeepsItsTablesAndScratchEachFromACacheLine)
{
    for (std::int32_t N : {2, 8, 64, 1024}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        KeptTable kept;
        ASSERT_TRUE(MakeKeptTable(N, &kept));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept.tables) % kLineBytes, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept.scratch) % kLineBytes, 0u);
        EXPECT_GE(kept.scratch, kept.tables + (N - 1));
        ReleaseKeptTable(&kept);
    }
}

// Past the direct sum's reach, where the long blocks go depth first and two passes share a
// sweep: against the long double reference, whose error is far below this bound.
TEST(KeptTableDCT, AgreesWithTheReferenceAtLargeLengths)
{
    for (std::int32_t N : {8192, 16384, 65536, 262144, 1048576}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        std::vector<double> X = RandomInput(N);
        std::vector<long double> reference(X.size());
        LongDoubleLeeDCT(X.data(), N, reference.data());
        KeptTable kept;
        ASSERT_TRUE(MakeKeptTable(N, &kept));
        KeptTableDCT(kept, X.data());
        ReleaseKeptTable(&kept);
        // Exact tables keep the error near 1e-13 at 2^20; a misplaced block gives order 1.
        EXPECT_LT(RelativeL2Error(X.data(), reference.data(), N), 1e-12);
    }
}

// Small lengths only: the direct long double sum is O(N^2).
TEST(LongDoubleLeeDCT, MatchesTheDirectLongDoubleSum)
{
    for (std::int32_t N : {2, 4, 8, 16, 32, 64, 128, 256, 1024}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        std::vector<double> x = RandomInput(N);
        std::vector<long double> fast(x.size());
        std::vector<long double> direct(x.size());
        LongDoubleLeeDCT(x.data(), N, fast.data());
        LongDoubleDirectDCT(x.data(), N, direct.data());
        long double error = 0;
        long double norm = 0;
        for (std::int32_t k = 0; k < N; ++k) {
            error += (fast[k] - direct[k]) * (fast[k] - direct[k]);
            norm += direct[k] * direct[k];
        }
        // A hundred roundings of long double at most: where long double is wider than double
        // (x86's 64-bit significand, 1.1e-17 here) that is far below double rounding, so the
        // reference can judge double transforms; where it is double itself, 2.2e-14.
        EXPECT_LT(std::sqrt(error / norm), 100 * std::numeric_limits<long double>::epsilon());
    }
}

// The golden test pins FastDCT up to N = 4096; the plain transcription carries the same bits
// to lengths where the short blocks run one at a time and the long passes do most of the work.
TEST(PlainFastDCT, GivesFastDCTBitsAtLargeLengths)
{
    for (std::int32_t N : {2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144}) {
        SCOPED_TRACE("N = " + std::to_string(N));
        std::vector<double> fast = RandomInput(N);
        std::vector<double> plain = fast;
        FastDCT(fast.data(), N);
        PlainFastDCT(plain.data(), N);
        EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(double)), 0);
    }
}
