// The exact bits of both transforms. FastDCT's restructured passes must give exactly the bits
// of the plain scalar transcription compiled here with the same cos, at every power of two up
// to 2^16; and where the maths library is one whose cos is known, both transforms must give
// the bits recorded for it, which pins the operation order itself.
//
// Any change of operation order, any fused multiply-add, or any angle formed as i * step
// rather than by repeated addition changes some of the recorded bits; so does a reciprocal in
// place of SlowDCT's division at the lengths that are not powers of two (at a power of two the
// reciprocal is exact and gives the same bits). The angle error of i * step only appears from
// N = 32 on, so the lengths go well beyond that.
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

#include "bench/dct_inputs.h"
#include "bench/plain_fast_dct.h"
#include "dct/common.h"

namespace {

// Each random input with a seed of its own for each length.
std::vector<double> SeededUniform(std::int32_t N)
{
    std::mt19937_64 engine(20240603u + static_cast<unsigned>(N));
    std::vector<double> x(static_cast<std::size_t>(N));
    Uniform(engine, x);
    return x;
}

// A value that is not a short binary fraction, so the direct sum leaves residues.
std::vector<double> Constant(std::int32_t N)
{
    return std::vector<double>(static_cast<std::size_t>(N), 1.0 / 3.0);
}

std::vector<double> SeededWideExponents(std::int32_t N)
{
    std::mt19937_64 engine(977u + static_cast<unsigned>(N));
    std::vector<double> x(static_cast<std::size_t>(N));
    WideExponents(engine, x);
    return x;
}

using Input = std::vector<double> (*)(std::int32_t);

struct NamedInput {
    const char* name;
    Input make;
};

const NamedInput kInputs[] = {{"ramp", Ramp},
                              {"uniform", SeededUniform},
                              {"constant", Constant},
                              {"wide exponents", SeededWideExponents}};

std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::uint64_t Fnv1a(std::uint64_t hash, double v)
{
    const std::uint64_t bits = Bits(v);
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xff;
        hash *= 1099511628211ull;
    }
    return hash;
}

constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

// FNV-1a over the eight bytes of every output, in order; the inputs are hashed one after the
// other, so one value pins all four outputs of one method at one length.
std::uint64_t OutputHash(Transform transform, std::int32_t N)
{
    std::uint64_t hash = kFnvStart;
    for (const NamedInput& input : kInputs) {
        std::vector<double> x = input.make(N);
        transform(x.data(), N);
        for (double v : x)
            hash = Fnv1a(hash, v);
    }
    return hash;
}

// The bits of cos at every angle of FastDCT's tables up to length 8192, each built as the
// transform builds it, and at every angle of SlowDCT at lengths 3 and 100: which maths library
// this is, as far as the transforms can tell.
std::uint64_t CosFingerprint()
{
    std::uint64_t hash = kFnvStart;
    for (std::int32_t L = 2; L <= 8192; L *= 2) {
        const double e = kHalfPi / L;
        const double step = e + e;
        double acc = 0.0;
        for (std::int32_t i = 0; i < L / 2; ++i) {
            hash = Fnv1a(hash, std::cos(acc + e));
            acc = acc + step;
        }
    }
    for (std::int32_t N : {3, 100}) {
        const double w = kPi / N;
        for (std::int32_t i = 0; i < N; ++i) {
            const double iw = i * w;
            for (std::int32_t j = 0; j < N; ++j)
                hash = Fnv1a(hash, std::cos(iw * (j + 0.5)));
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
    std::uint64_t fast;  // at the powers of two; FastDCT has no result at other lengths
};

constexpr int kRows = 14;

struct MathLibrary {
    const char* name;
    std::uint64_t fingerprint;
    Golden rows[kRows];
};

// Recorded from the plain scalar transcription of both transforms, in Release and Debug
// builds. On x86-64 glibc picks its cos at load time: one built with fused multiply-adds for
// processors with FMA and AVX2 (the same bits as glibc's cos on AArch64), and one for those
// without (GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2 takes it on any x86-64 processor).
const MathLibrary kLibraries[] = {
    {"glibc's cos built with fused multiply-adds",
     0x0c5042fd6fdba7cdull,
     {{3, 0xd1fea3666752c458ull, 0},
      {100, 0x81fcacdb3ec496feull, 0},
      {2, 0x3ce7875f12688d64ull, 0x126f1938ae2acdcbull},
      {4, 0x2f584c83439f8b6bull, 0xa6b0c20194a14437ull},
      {8, 0x32060b9ebe7a3bdcull, 0x7fc9bf4b0e72f988ull},
      {16, 0x128f94a4c54b25dfull, 0x5298433076f1bc3eull},
      {32, 0xf010ac54d0c2d3c9ull, 0x0766c6c7bd2abee3ull},
      {64, 0x5559fab89411f508ull, 0x6e74c123b8b5ede4ull},
      {128, 0x25411854e696b935ull, 0x39db1c443ef16420ull},
      {256, 0xb0366c9f12e1c5d6ull, 0x5edd0162d9f00398ull},
      {512, 0x2ae22e095deafc58ull, 0xd8583ab507c8db2cull},
      {1024, 0xb4969d711bbe5ec6ull, 0x70acf7411cbdd1d9ull},
      {2048, 0x80274191ccc736c5ull, 0x28e4344632cbf5d7ull},
      {4096, 0xfcac377c8da8c963ull, 0x6d48e3a2257fe132ull}}},
    {"glibc's cos built without fused multiply-adds",
     0x9f2009238199d7c8ull,
     {{3, 0xd1fea3666752c458ull, 0},
      {100, 0x1bfb9408556ef939ull, 0},
      {2, 0x3ce7875f12688d64ull, 0x126f1938ae2acdcbull},
      {4, 0x2f584c83439f8b6bull, 0xa6b0c20194a14437ull},
      {8, 0x32060b9ebe7a3bdcull, 0x7fc9bf4b0e72f988ull},
      {16, 0x128f94a4c54b25dfull, 0x5298433076f1bc3eull},
      {32, 0xbd9d6c94969a2b6cull, 0x0766c6c7bd2abee3ull},
      {64, 0x5559fab89411f508ull, 0x6e74c123b8b5ede4ull},
      {128, 0x98d501224bcd3fa6ull, 0x39db1c443ef16420ull},
      {256, 0xdfd2d1da26a08b8dull, 0x5edd0162d9f00398ull},
      {512, 0x40207b6385330741ull, 0xd8583ab507c8db2cull},
      {1024, 0x915547d7b274f283ull, 0x70acf7411cbdd1d9ull},
      {2048, 0x8865d76c17af0015ull, 0xc8c9c5f5c62c67beull},
      {4096, 0x517ce615ceb698c6ull, 0xac7e06034c693312ull}}},
};

// The library whose cos this process calls, or null when its bits are recorded for none.
const MathLibrary* KnownLibrary()
{
    static const std::uint64_t fingerprint = CosFingerprint();
    for (const MathLibrary& library : kLibraries) {
        if (library.fingerprint == fingerprint)
            return &library;
    }
    return nullptr;
}

std::string UnknownLibrary()
{
    return "the maths library's cos (fingerprint " + Hex(CosFingerprint()) +
           ") is none whose bits are recorded here; FastDCT's bits are checked against the "
           "plain transcription alone";
}

const Golden* RecordedRow(const MathLibrary& library, std::int32_t N)
{
    for (const Golden& row : library.rows) {
        if (row.N == N)
            return &row;
    }
    return nullptr;
}

class RecordedBits : public testing::TestWithParam<std::int32_t> {};
class RecordedFastBits : public testing::TestWithParam<std::int32_t> {};

// The lengths of the recorded rows (every library records the same), or only the powers of two.
std::vector<std::int32_t> RecordedLengths(bool powersOfTwoOnly)
{
    std::vector<std::int32_t> lengths;
    for (const Golden& row : kLibraries[0].rows) {
        if (!powersOfTwoOnly || (row.N & (row.N - 1)) == 0)
            lengths.push_back(row.N);
    }
    return lengths;
}

std::string LengthName(const testing::TestParamInfo<std::int32_t>& info)
{
    return "N" + std::to_string(info.param);
}

}  // namespace

// Whatever the maths library, FastDCT must reproduce the plain transcription bit for bit.
TEST(FastDCT, GivesThePlainTranscriptionsBitsAtEveryPowerOfTwo)
{
    for (std::int32_t N = 2; N <= (1 << 16); N *= 2) {
        for (const NamedInput& input : kInputs) {
            SCOPED_TRACE(std::string(input.name) + " N=" + std::to_string(N));
            std::vector<double> fast = input.make(N);
            std::vector<double> plain = fast;
            FastDCT(fast.data(), N);
            PlainFastDCT(plain.data(), N);
            for (std::int32_t k = 0; k < N; ++k)
                ASSERT_EQ(Hex(Bits(fast[k])), Hex(Bits(plain[k])))
                    << "k=" << k << ": " << fast[k] << " against " << plain[k];
        }
    }
}

TEST_P(RecordedBits, SlowDCTGivesTheRecordedBits)
{
    const MathLibrary* library = KnownLibrary();
    if (library == nullptr)
        GTEST_SKIP() << UnknownLibrary();
    const Golden* row = RecordedRow(*library, GetParam());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Hex(OutputHash(SlowDCT, row->N)), Hex(row->slow)) << "recorded for " << library->name;
}

TEST_P(RecordedFastBits, FastDCTGivesTheRecordedBits)
{
    const MathLibrary* library = KnownLibrary();
    if (library == nullptr)
        GTEST_SKIP() << UnknownLibrary();
    const Golden* row = RecordedRow(*library, GetParam());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Hex(OutputHash(FastDCT, row->N)), Hex(row->fast)) << "recorded for " << library->name;
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordedBits, testing::ValuesIn(RecordedLengths(false)),
                         LengthName);
INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RecordedFastBits, testing::ValuesIn(RecordedLengths(true)),
                         LengthName);
