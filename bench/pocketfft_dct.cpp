// pocketfft's DCT-II through its public entry, in place on one axis of N doubles.
#include "bench/pocketfft_dct.h"

#include <cstddef>

// Built with POCKETFFT_NO_MULTITHREADING: one thread, and no thread library to link.
#include DCT_POCKETFFT_HEADER

void PocketfftDCT(double* values, std::int32_t N)
{
    const pocketfft::shape_t shape{static_cast<std::size_t>(N)};
    const pocketfft::stride_t stride{static_cast<std::ptrdiff_t>(sizeof(double))};
    const pocketfft::shape_t axes{0};
    pocketfft::dct(shape, stride, stride, axes, 2, values, values, 1.0, false, 1);
    values[0] = values[0] / (2.0 * N);
    // Halving is exact, so the multiplication equals the division by 2.
    for (std::int32_t k = 1; k < N; ++k)
        values[k] = values[k] * 0.5;
}
