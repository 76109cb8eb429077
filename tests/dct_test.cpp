// The two transforms: exact values, exact structure, agreement with each other and with a
// long double reference.
#include "dct/dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/accuracy_reference.h"
#include "bench/dct_inputs.h"
#include "driver/platform/number_text.h"

namespace {

// Pairs a transform with the name that failure traces print, so each BothTransforms test can run
// one check over both entries of kMethods.
struct Method {
    const char* name;
    Transform transform;
};

const Method kMethods[] = {{"SlowDCT", SlowDCT}, {"FastDCT", FastDCT}};

// A fixed seed restarts the engine on each call, so the same N and seed give the same vector
// within a build and a failure can be repeated. N must not be negative, because it is cast to an
// unsigned size.
std::vector<double> Random(std::int32_t N, unsigned seed)
{
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(N));
    for (double& v : x)
        v = uniform(engine);
    return x;
}

std::vector<long double> LongDoubleDirect(const std::vector<double>& x)
{
    std::vector<long double> X(x.size());
    LongDoubleDirectDCT(x.data(), static_cast<std::int32_t>(x.size()), X.data());
    return X;
}

// The transform overwrites its array, so x is taken by value: the caller's input stays intact for
// the next method or the reference.
std::vector<double> Transformed(Transform transform, std::vector<double> x)
{
    transform(x.data(), static_cast<std::int32_t>(x.size()));
    return x;
}

std::string Text8(double value)
{
    char text[64];
    NumberText(value, 8, text, sizeof text);
    return text;
}

// fmax passes over a NaN when its other argument is a number, so a NaN output does not turn the
// bound into NaN; it then fails its own comparison instead.
double LargestMagnitude(const std::vector<double>& X)
{
    double largest = 0;
    for (double v : X)
        largest = std::fmax(largest, std::fabs(v));
    return largest;
}

}  // namespace

// Coefficients as the console shows them (8 significant digits); "" marks a place where the
// direct sum leaves a rounding residue and the fast transform an exact zero.
TEST(BothTransforms, GiveTheKnownCoefficientsOfSmallRamps)
{
    // X[0] is the sum divided by N, the other outputs are plain cosine sums. For N = 4, X[0] = 6/4
    // = 1.5 and X[1] = 0.38268 - 2*0.38268 - 3*0.92388 = -3.15432.
    const struct {
        std::int32_t N;
        std::vector<std::string> texts;
    } cases[] = {
        {2, {"0.5", "-0.70710678"}},
        {4, {"1.5", "-3.154322", "", "-0.22417076"}},
        {8, {"3.5", "-12.884646", "", "-1.3469096", "", "-0.40180581", "", "-0.10140465"}},
    };
    for (const auto& c : cases) {
        for (const Method& m : kMethods) {
            SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(c.N));
            const std::vector<double> X = Transformed(m.transform, Ramp(c.N));
            for (std::size_t k = 0; k < X.size(); ++k) {
                if (c.texts[k].empty())
                    EXPECT_LT(std::fabs(X[k]), 1e-14) << "k=" << k;
                else
                    EXPECT_EQ(Text8(X[k]), c.texts[k]) << "k=" << k;
            }
        }
    }
}

TEST(BothTransforms, LeaveASingleValueAsItIs)
{
    for (const Method& m : kMethods) {
        SCOPED_TRACE(m.name);
        // The extremes expose hidden scaling: 5e-324 is the smallest positive double, so halving
        // it on the way would already lose it.
        for (double v : {3.25, -7.0, 1e300, 5e-324}) {
            double x = v;
            m.transform(&x, 1);
            EXPECT_EQ(x, v);
        }
    }
}

TEST(SlowDCT, TurnsASingleNegativeZeroIntoPositiveZero)
{
    double x = -0.0;
    SlowDCT(&x, 1);
    EXPECT_EQ(x, 0.0);
    // -0.0 compares equal to 0.0, so the equality above cannot tell them apart; the sign bit does.
    EXPECT_FALSE(std::signbit(x));
}

TEST(FastDCT, LeavesASingleNegativeZeroUntouched)
{
    double x = -0.0;
    FastDCT(&x, 1);
    EXPECT_TRUE(std::signbit(x));
}

TEST(BothTransforms, GiveTheRampMeanExactly)
{
    for (const Method& m : kMethods) {
        for (std::int32_t N = 2; N <= 4096; N *= 2) {
            SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(N));
            // Equality is fair here: the ramp sums to N(N-1)/2, a whole number far below 2^53, and
            // dividing by a power of two does not round.
            EXPECT_EQ(Transformed(m.transform, Ramp(N))[0], (N - 1) / 2.0);
        }
    }
}

// The symmetric sums x[n] + x[N-1-n] of a ramp are all equal, so the even outputs past the
// mean are exact zeros.
TEST(FastDCT, GivesExactZerosAtTheRampsEvenCoefficients)
{
    // Starts at 4 because N = 2 has no even output past k = 0.
    for (std::int32_t N = 4; N <= 4096; N *= 2) {
        SCOPED_TRACE("N=" + std::to_string(N));
        const std::vector<double> X = Transformed(FastDCT, Ramp(N));
        for (std::int32_t k = 2; k < N; k += 2)
            ASSERT_EQ(X[k], 0.0) << "k=" << k;
    }
}

TEST(FastDCT, GivesAConstantExactlyAsItsMeanAndZerosElsewhere)
{
    // Adding equal values in pairs only doubles them, so even 0.1 stays exact, and 1e300 times
    // 1024 is still within double's range.
    for (double v : {1.0, -2.5, 0.1, 1e-300, 1e300}) {
        for (std::int32_t N = 2; N <= 1024; N *= 2) {
            SCOPED_TRACE("v=" + Text8(v) + " N=" + std::to_string(N));
            const std::vector<double> X = Transformed(FastDCT, std::vector<double>(N, v));
            EXPECT_EQ(X[0], v);
            for (std::int32_t k = 1; k < N; ++k)
                ASSERT_EQ(X[k], 0.0) << "k=" << k;
        }
    }
}

TEST(SlowDCT, GivesAConstantAsItsMeanUpToRounding)
{
    for (std::int32_t N : {2, 3, 7, 64, 1000}) {
        SCOPED_TRACE("N=" + std::to_string(N));
        const std::vector<double> X = Transformed(SlowDCT, std::vector<double>(N, 5.0));
        EXPECT_EQ(X[0], 5.0);
        // The allowance grows with the value and the number of terms summed: 1e-10 at N = 2, 5e-8
        // at N = 1000.
        for (std::int32_t k = 1; k < N; ++k)
            ASSERT_LT(std::fabs(X[k]), 1e-11 * 5.0 * N) << "k=" << k;
    }
}

TEST(BothTransforms, AgreeWithEachOtherOnRampsAndRandomInput)
{
    for (std::int32_t N = 2; N <= 1024; N *= 2) {
        for (const std::vector<double>& x : {Ramp(N), Random(N, 17u + N)}) {
            SCOPED_TRACE("N=" + std::to_string(N));
            const std::vector<double> slow = Transformed(SlowDCT, x);
            const std::vector<double> fast = Transformed(FastDCT, x);
            // Scaled by the largest coefficient, not by each one, since a ramp's even coefficients
            // are zero and would leave no room for slow's residue. For the ramp of 4 the bound is
            // about 3.2e-11.
            const double bound = 1e-11 * LargestMagnitude(slow);
            for (std::int32_t k = 0; k < N; ++k)
                ASSERT_NEAR(fast[k], slow[k], bound) << "k=" << k;
        }
    }
}

// Where the two transforms agree with each other they could share a fault of sign or index;
// the reference shares none.
// Each reference is computed once for both methods: in long double, which is software-emulated
// quadruple precision on ARM64, it is the test's cost.
TEST(BothTransforms, AgreeWithTheLongDoubleReference)
{
    for (std::int32_t N = 2; N <= 1024; N *= 2) {
        for (const std::vector<double>& x : {Ramp(N), Random(N, 5u * N)}) {
            const std::vector<long double> ref = LongDoubleDirect(x);
            for (const Method& m : kMethods) {
                SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(N));
                const std::vector<double> X = Transformed(m.transform, x);
                const double bound = 1e-11 * LargestMagnitude(X);
                for (std::int32_t k = 0; k < N; ++k)
                    ASSERT_NEAR(X[k], static_cast<double>(ref[k]), bound) << "k=" << k;
            }
        }
    }
}

TEST(SlowDCT, TransformsLengthsThatAreNotPowersOfTwo)
{
    for (std::int32_t N : {3, 5, 6, 12, 100}) {
        SCOPED_TRACE("N=" + std::to_string(N));
        const std::vector<double> x = Random(N, 99u);
        const std::vector<long double> ref = LongDoubleDirect(x);
        const std::vector<double> X = Transformed(SlowDCT, x);
        // Inputs lie within -1 and 1, so no coefficient exceeds N in size and a bound proportional
        // to N suits them all.
        for (std::int32_t k = 0; k < N; ++k)
            ASSERT_NEAR(X[k], static_cast<double>(ref[k]), 1e-13 * N) << "k=" << k;
    }
}

// A length the fast factorisation cannot split must not come back looking like a result.
TEST(FastDCT, FillsLengthsThatAreNotPowersOfTwoWithNaN)
{
    // 6, 12 and 100 are even, so they can be halved at least once before an odd length remains; 3
    // cannot be halved at all.
    for (std::int32_t N : {3, 6, 12, 100}) {
        SCOPED_TRACE("N=" + std::to_string(N));
        for (double v : Transformed(FastDCT, Ramp(N)))
            ASSERT_TRUE(std::isnan(v));
    }
}

TEST(BothTransforms, DoNothingForEmptyOrNegativeLengths)
{
    for (const Method& m : kMethods) {
        SCOPED_TRACE(m.name);
        // A write to the first element would change 42.0, and x is a single double, so a length of
        // -8 must not lead to any indexing.
        double x = 42.0;
        m.transform(&x, 0);
        m.transform(&x, -8);
        EXPECT_EQ(x, 42.0);
    }
}
