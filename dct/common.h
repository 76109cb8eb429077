// What both transforms share: the doubles nearest to pi and pi/2, and the mark of a failed call.
#ifndef DCT_COMMON_H
#define DCT_COMMON_H

#include <cstdint>
#include <limits>

// Every product and sum rounds on its own, whatever the build's flags: no contraction into
// fused multiply-adds (GCC's is off in ISO C++ mode, and the build says so again).
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// What a transform leaves when it cannot run: NaN in every value.
inline void FillWithNaN(double* values, std::int32_t N)
{
    for (std::int32_t k = 0; k < N; ++k)
        values[k] = std::numeric_limits<double>::quiet_NaN();
}

#endif
