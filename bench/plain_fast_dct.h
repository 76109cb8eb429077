// The plain scalar FastDCT, kept only as the benchmark's yardstick.
#ifndef BENCH_PLAIN_FAST_DCT_H
#define BENCH_PLAIN_FAST_DCT_H

#include <cstdint>

// Same contract and the same bits as FastDCT (dct/dct.h), written as the straightforward
// scalar loops: one butterfly at a time, one pass per block length.
void PlainFastDCT(double* values, std::int32_t N);

#endif
