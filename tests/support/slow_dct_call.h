// How long the direct sum takes here, for the tests that size a phase of the real program by
// time: the build's own program runs as fast as this process, the same build on the same
// machine, under the same emulator if any.
#ifndef TESTS_SUPPORT_SLOW_DCT_CALL_H
#define TESTS_SUPPORT_SLOW_DCT_CALL_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "dct/dct.h"

// One SlowDCT call at N, in milliseconds: the fastest of three, since a busy machine only ever
// stretches a call.
inline double SlowCallMs(std::int32_t N)
{
    std::vector<double> values(static_cast<std::size_t>(N), 1.0);
    double fastest = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        SlowDCT(values.data(), N);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        fastest = i == 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
}

#endif
