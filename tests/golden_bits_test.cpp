// The exact bits of both transforms, pinned: hashes of their outputs on fixed inputs, recorded
// from the straightforward scalar operation order.
//
// Any change of operation order, any fused multiply-add, any angle formed as i * step rather
// than by repeated addition, any reciprocal in place of a division changes some of these bits.
// The angle error of i * step only appears from N = 32 on, so the lengths go well beyond that.
#include "dct/dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Transform = void (*)(double*, std::int32_t);

// Inputs drawn from the raw 64-bit engine output, whose sequence the C++ standard fixes, so
// every standard library produces the same inputs (a distribution object would not).
double UnitFromBits(std::uint64_t bits)
{
    return static_cast<double>(bits >> 11) * 0x1p-53;  // [0, 1), exact
}

std::vector<double> Ramp(std::int32_t N)
{
    std::vector<double> x(static_cast<std::size_t>(N));
    for (std::int32_t i = 0; i < N; ++i)
        x[i] = i;
    return x;
}

std::vector<double> Uniform(std::int32_t N)
{
    std::mt19937_64 engine(20240603u + static_cast<unsigned>(N));
    std::vector<double> x(static_cast<std::size_t>(N));
    for (double& v : x)
        v = UnitFromBits(engine()) - 0.5;
    return x;
}

// A value that is not a short binary fraction, so the direct sum leaves residues.
std::vector<double> Constant(std::int32_t N)
{
    return std::vector<double>(static_cast<std::size_t>(N), 1.0 / 3.0);
}

// Signs and exponents from 2^-200 to 2^200 at random: sums lose the small terms entirely and
// products reach far from 1, which exercises rounding at every magnitude.
std::vector<double> WideExponents(std::int32_t N)
{
    std::mt19937_64 engine(977u + static_cast<unsigned>(N));
    std::vector<double> x(static_cast<std::size_t>(N));
    for (double& v : x) {
        const std::uint64_t bits = engine();
        const int exponent = static_cast<int>(bits % 401) - 200;
        const double sign = (bits >> 63) != 0 ? -1.0 : 1.0;
        v = sign * std::ldexp(1.0 + UnitFromBits(engine()), exponent);
    }
    return x;
}

// FNV-1a over the eight bytes of every output, in order; the inputs are hashed one after the
// other, so one value pins all four outputs of one method at one length.
std::uint64_t OutputHash(Transform transform, std::int32_t N)
{
    std::vector<double> (*const inputs[])(std::int32_t) = {Ramp, Uniform, Constant,
                                                            WideExponents};
    std::uint64_t hash = 14695981039346656037ull;
    for (auto input : inputs) {
        std::vector<double> x = input(N);
        transform(x.data(), N);
        for (double v : x) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int byte = 0; byte < 8; ++byte) {
                hash ^= (bits >> (8 * byte)) & 0xff;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct Golden {
    std::int32_t N;
    std::uint64_t slow;
    std::uint64_t fast;
};

void PrintTo(const Golden& golden, std::ostream* out)
{
    *out << "N = " << golden.N;
}

class GoldenBits : public testing::TestWithParam<Golden> {};

}  // namespace

TEST_P(GoldenBits, SlowDCTGivesTheRecordedBits)
{
    EXPECT_EQ(Hex(OutputHash(SlowDCT, GetParam().N)), Hex(GetParam().slow));
}

TEST_P(GoldenBits, FastDCTGivesTheRecordedBits)
{
    EXPECT_EQ(Hex(OutputHash(FastDCT, GetParam().N)), Hex(GetParam().fast));
}

// Recorded from the plain scalar transcription of both transforms, in Release and Debug builds.
INSTANTIATE_TEST_SUITE_P(
    PowersOfTwo, GoldenBits,
    testing::Values(
        Golden{2, 0x3ce7875f12688d64ull, 0x126f1938ae2acdcbull},
        Golden{4, 0x2f584c83439f8b6bull, 0xa6b0c20194a14437ull},
        Golden{8, 0x32060b9ebe7a3bdcull, 0x7fc9bf4b0e72f988ull},
        Golden{16, 0x128f94a4c54b25dfull, 0x5298433076f1bc3eull},
        Golden{32, 0xf010ac54d0c2d3c9ull, 0x0766c6c7bd2abee3ull},
        Golden{64, 0x5559fab89411f508ull, 0x6e74c123b8b5ede4ull},
        Golden{128, 0x25411854e696b935ull, 0x39db1c443ef16420ull},
        Golden{256, 0xb0366c9f12e1c5d6ull, 0x5edd0162d9f00398ull},
        Golden{512, 0x2ae22e095deafc58ull, 0xd8583ab507c8db2cull},
        Golden{1024, 0xb4969d711bbe5ec6ull, 0x70acf7411cbdd1d9ull},
        Golden{2048, 0x80274191ccc736c5ull, 0x28e4344632cbf5d7ull},
        Golden{4096, 0xfcac377c8da8c963ull, 0x6d48e3a2257fe132ull}),
    [](const testing::TestParamInfo<Golden>& info) {
        return "N" + std::to_string(info.param.N);
    });
