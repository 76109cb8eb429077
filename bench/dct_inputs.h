// The inputs the transforms are measured and tested on. The random ones are drawn from the raw
// 64-bit engine output, whose sequence the C++ standard fixes, so every standard library
// produces the same inputs (a distribution object would not).
#ifndef BENCH_DCT_INPUTS_H
#define BENCH_DCT_INPUTS_H

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// The console's input: 0, 1, ..., N-1.
inline std::vector<double> Ramp(std::int32_t N)
{
    std::vector<double> x(static_cast<std::size_t>(N));
    for (std::int32_t i = 0; i < N; ++i)
        x[i] = i;
    return x;
}

inline double UnitFromBits(std::uint64_t bits)
{
    return static_cast<double>(bits >> 11) * 0x1p-53;  // [0, 1), exact
}

// Uniform in [-0.5, 0.5).
inline void Uniform(std::mt19937_64& engine, std::vector<double>& x)
{
    for (double& v : x)
        v = UnitFromBits(engine()) - 0.5;
}

// x[0..N-1] uniform in [-0.5, 0.5), the same for a given seed.
inline void UniformInput(double* x, std::int32_t N, std::uint64_t seed)
{
    std::mt19937_64 engine(seed);
    for (std::int32_t n = 0; n < N; ++n)
        x[n] = UnitFromBits(engine()) - 0.5;
}

// Signs and exponents from 2^-200 to 2^200 at random: sums lose the small terms entirely and
// products reach far from 1, so every sum and product rounds at a different place.
inline void WideExponents(std::mt19937_64& engine, std::vector<double>& x)
{
    for (double& v : x) {
        const std::uint64_t bits = engine();
        const int exponent = static_cast<int>(bits % 401) - 200;
        const double sign = (bits >> 63) != 0 ? -1.0 : 1.0;
        v = sign * std::ldexp(1.0 + UnitFromBits(engine()), exponent);
    }
}

#endif
