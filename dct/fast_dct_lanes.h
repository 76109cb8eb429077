// The lanes FastDCT's passes work on: eight doubles side by side, each operation the scalar
// operation lane by lane, so every form gives the same bits. Included by
// dct/fast_dct_kernels.cpp alone, which compiles the passes once for each processor path.
#ifndef DCT_FAST_DCT_LANES_H
#define DCT_FAST_DCT_LANES_H

#include <cstdint>
#include <initializer_list>

#include "dct/fast_dct_passes.h"

#if defined(__GNUC__) && !defined(DCT_PORTABLE_LANES)
#define DCT_LANE_VECTORS 1
#else
#define DCT_LANE_VECTORS 0
#endif

namespace {

// The lanes in two forms, each with the same operations:
//  - LaneArray, a plain array: every operation a loop over its eight elements, which any
//    compiler turns into the vectors its instruction set has;
//  - LaneVector, GCC's and Clang's vector extension: eight doubles the compiler keeps in
//    registers, an operation split into as many as the instruction set needs, a move of lanes
//    one shuffle.
struct LaneArray {
    double v[kLanes];
};

DCT_KERNEL void LoadLanes(const double* p, LaneArray& a)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        a.v[k] = p[k];
}

DCT_KERNEL void StoreLanes(const LaneArray& a, double* p)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        p[k] = a.v[k];
}

// a[k] = p[7 - k]: the partners of a block's butterflies run backwards through it.
DCT_KERNEL void LoadReversedLanes(const double* p, LaneArray& a)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        a.v[k] = p[kLanes - 1 - k];
}

// next[k] = a[k + 1], and next[7] = after[0]: each value's right neighbour, from a and the
// lanes that follow it.
DCT_KERNEL void NextLanes(const LaneArray& a, const LaneArray& after, LaneArray& next)
{
    for (std::int32_t k = 0; k < kLanes - 1; ++k)
        next.v[k] = a.v[k + 1];
    next.v[kLanes - 1] = after.v[0];
}

// p[2k] = even[k], p[2k + 1] = odd[k].
DCT_KERNEL void StoreInterleaved(const LaneArray& even, const LaneArray& odd, double* p)
{
    for (std::int32_t k = 0; k < kLanes; ++k) {
        p[2 * k] = even.v[k];
        p[2 * k + 1] = odd.v[k];
    }
}

// p[4k + i] = a[i][k].
DCT_KERNEL void StoreInterleavedFour(const LaneArray* a, double* p)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        for (std::int32_t i = 0; i < 4; ++i)
            p[4 * k + i] = a[i].v[k];
}

DCT_KERNEL void AddLanes(const LaneArray& a, const LaneArray& b, LaneArray& sum)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        sum.v[k] = a.v[k] + b.v[k];
}

DCT_KERNEL void ScaledDifferenceLanes(const LaneArray& a, const LaneArray& b, double t,
                                      LaneArray& d)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        d.v[k] = (a.v[k] - b.v[k]) * t;
}

DCT_KERNEL void ScaledDifferenceLanes(const LaneArray& a, const LaneArray& b, const LaneArray& t,
                                      LaneArray& d)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        d.v[k] = (a.v[k] - b.v[k]) * t.v[k];
}

DCT_KERNEL void CopyLanes(const LaneArray& a, LaneArray& b)
{
    b = a;
}

// x[j] = element j of the eight blocks of 16 at src.
DCT_KERNEL void LoadBlocks(const double* src, LaneArray* x)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        for (std::int32_t j = 0; j < kKernelBlock; ++j)
            x[j].v[k] = src[kKernelBlock * k + j];
}

DCT_KERNEL void StoreBlocks(LaneArray* y, double* dst)
{
    for (std::int32_t k = 0; k < kLanes; ++k)
        for (std::int32_t j = 0; j < kKernelBlock; ++j)
            dst[kKernelBlock * k + j] = y[j].v[k];
}

#if DCT_LANE_VECTORS
typedef double LaneVector __attribute__((vector_size(64)));
typedef long long LaneIndex __attribute__((vector_size(64)));
// The same eight doubles anywhere in an array of doubles: one unaligned load or store. (A
// memcpy into a LaneVector is the same move, but GCC 11 makes it two halves through the stack.)
typedef double UnalignedLaneVector __attribute__((vector_size(64), aligned(8), may_alias));

#if defined(__clang__) || __GNUC__ >= 12
#define DCT_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define DCT_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, LaneIndex{__VA_ARGS__})
#endif

DCT_KERNEL void LoadLanes(const double* p, LaneVector& a)
{
    a = *reinterpret_cast<const UnalignedLaneVector*>(p);
}

DCT_KERNEL void StoreLanes(const LaneVector& a, double* p)
{
    *reinterpret_cast<UnalignedLaneVector*>(p) = a;
}

DCT_KERNEL void LoadReversedLanes(const double* p, LaneVector& a)
{
    const LaneVector forward = *reinterpret_cast<const UnalignedLaneVector*>(p);
    a = DCT_SHUFFLE(forward, forward, 7, 6, 5, 4, 3, 2, 1, 0);
}

DCT_KERNEL void NextLanes(const LaneVector& a, const LaneVector& after, LaneVector& next)
{
    next = DCT_SHUFFLE(a, after, 1, 2, 3, 4, 5, 6, 7, 8);
}

DCT_KERNEL void StoreInterleaved(const LaneVector& even, const LaneVector& odd, double* p)
{
    StoreLanes(DCT_SHUFFLE(even, odd, 0, 8, 1, 9, 2, 10, 3, 11), p);
    StoreLanes(DCT_SHUFFLE(even, odd, 4, 12, 5, 13, 6, 14, 7, 15), p + kLanes);
}

// Two rounds of interleaving: pairs of values, then pairs of pairs.
DCT_KERNEL void StoreInterleavedFour(const LaneVector* a, double* p)
{
    const LaneVector low01 = DCT_SHUFFLE(a[0], a[1], 0, 8, 1, 9, 2, 10, 3, 11);
    const LaneVector high01 = DCT_SHUFFLE(a[0], a[1], 4, 12, 5, 13, 6, 14, 7, 15);
    const LaneVector low23 = DCT_SHUFFLE(a[2], a[3], 0, 8, 1, 9, 2, 10, 3, 11);
    const LaneVector high23 = DCT_SHUFFLE(a[2], a[3], 4, 12, 5, 13, 6, 14, 7, 15);
    StoreLanes(DCT_SHUFFLE(low01, low23, 0, 1, 8, 9, 2, 3, 10, 11), p);
    StoreLanes(DCT_SHUFFLE(low01, low23, 4, 5, 12, 13, 6, 7, 14, 15), p + kLanes);
    StoreLanes(DCT_SHUFFLE(high01, high23, 0, 1, 8, 9, 2, 3, 10, 11), p + 2 * kLanes);
    StoreLanes(DCT_SHUFFLE(high01, high23, 4, 5, 12, 13, 6, 7, 14, 15), p + 3 * kLanes);
}

DCT_KERNEL void AddLanes(const LaneVector& a, const LaneVector& b, LaneVector& sum)
{
    sum = a + b;
}

DCT_KERNEL void ScaledDifferenceLanes(const LaneVector& a, const LaneVector& b, double t,
                                      LaneVector& d)
{
    d = (a - b) * t;
}

DCT_KERNEL void ScaledDifferenceLanes(const LaneVector& a, const LaneVector& b, const LaneVector& t,
                                      LaneVector& d)
{
    d = (a - b) * t;
}

DCT_KERNEL void CopyLanes(const LaneVector& a, LaneVector& b)
{
    b = a;
}

// rows[i] becomes column i of the 8 x 8 matrix whose rows were rows[0..7]: three rounds of
// exchanging 1 x 1, 2 x 2 and 4 x 4 sub-blocks between pairs of rows. Moves only, no arithmetic.
DCT_KERNEL void Transpose(LaneVector* rows)
{
    LaneVector t[kLanes];
    for (int i = 0; i < kLanes; i += 2) {
        t[i] = DCT_SHUFFLE(rows[i], rows[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[i + 1] = DCT_SHUFFLE(rows[i], rows[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (int i : {0, 1, 4, 5}) {
        rows[i] = DCT_SHUFFLE(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        rows[i + 2] = DCT_SHUFFLE(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i) {
        t[i] = DCT_SHUFFLE(rows[i], rows[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        t[i + 4] = DCT_SHUFFLE(rows[i], rows[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
    for (int i = 0; i < kLanes; ++i)
        rows[i] = t[i];
}

// The eight blocks of 16 at src are loaded as the rows of two 8 x 8 matrices, and those are
// transposed.
DCT_KERNEL void LoadBlocks(const double* src, LaneVector* x)
{
    for (std::int32_t i = 0; i < kLanes; ++i) {
        LoadLanes(src + kKernelBlock * i, x[i]);
        LoadLanes(src + kKernelBlock * i + kLanes, x[kLanes + i]);
    }
    Transpose(x);
    Transpose(x + kLanes);
}

DCT_KERNEL void StoreBlocks(LaneVector* y, double* dst)
{
    Transpose(y);
    Transpose(y + kLanes);
    for (std::int32_t i = 0; i < kLanes; ++i) {
        StoreLanes(y[i], dst + kKernelBlock * i);
        StoreLanes(y[kLanes + i], dst + kKernelBlock * i + kLanes);
    }
}
#endif

// The forms a path's row names: NarrowLanes for registers that hold fewer than eight doubles
// (the baseline, AVX2), WideLanes for those that hold all eight (AVX-512). Clang splits a
// LaneVector's shuffles into the narrower registers' own; GCC does so only where the registers
// hold all eight doubles, and elsewhere moves the lanes one by one through the stack, which
// makes its baseline and AVX2 passes two to three times slower than on plain arrays.
#if DCT_LANE_VECTORS && defined(__clang__)
typedef LaneVector NarrowLanes;
#else
typedef LaneArray NarrowLanes;
#endif
#if DCT_LANE_VECTORS
typedef LaneVector WideLanes;
#else
typedef LaneArray WideLanes;
#endif

}  // namespace

#endif
