// The passes FastDCT's schedule is made of, compiled once for each processor path
// (dct/fast_dct_kernels.cpp), and which paths this build compiles. Included by dct/ alone.
#ifndef DCT_FAST_DCT_PASSES_H
#define DCT_FAST_DCT_PASSES_H

#include <cstdint>

#include "dct/fast_dct_internals.h"

// On x86-64 with GCC or Clang the passes are compiled once for each path of the table in
// dct/fast_dct_internals.h, the one place the paths are listed, and the first call picks the
// widest the processor runs. Each copy is a function compiled for its path's feature (a target
// attribute) around the same body, which is forced inline so that it is compiled anew inside
// each. A path's instructions may fuse a multiply and an add, but contraction is off in every
// copy (-ffp-contract=off, and the pragma in dct/common.h), so every copy runs the same scalar
// operations lane by lane and gives the same bits. Elsewhere the baseline alone is built: on other
// processors, with other compilers, on Windows (whose GCC cannot align the stack for 256-bit
// spills) and on macOS (where the processor query is not certain to link).
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(DCT_NO_CPU_DISPATCH)
#define DCT_CPU_DISPATCH 1
#define DCT_KERNEL inline __attribute__((always_inline))
#else
#define DCT_CPU_DISPATCH 0
#define DCT_KERNEL inline
#endif

// The passes take eight butterflies at a time, one to a lane.
constexpr std::int32_t kLanes = 8;

// The register kernel's blocks of 16, eight at a time: x[j] holds element j of the eight
// blocks, one lane each.
constexpr std::int32_t kKernelBlock = 16;

// One path: the five passes compiled for one instruction set.
//  - decompose: one decomposition pass over src[0..n-1]; every block of length L becomes its
//    sums (first half) and its differences scaled by table[0..L/2-1] (second half) in dst.
//  - recombine: one recombination pass; every block of length L holds its even outputs in its
//    first half and the transform of its differences in its second, and dst gets them
//    interleaved, adjacent odd terms added, the last one taken alone.
//  - decomposeTwo, recombineTwo: the passes of lengths L and L/2 in one sweep (L >= 32),
//    with table[0..L/2-1] and halfTable[0..L/4-1]: the same outputs as the two passes.
//  - sixteens: every pass of eight blocks of length 16 at a time, tables[0..14] the tables of
//    16, 8, 4 and 2 side by side; n a multiple of kLanes * kKernelBlock.
struct PassSet {
    void (*decompose)(const double* src, double* dst, const double* table, std::int32_t n,
                      std::int32_t L);
    void (*recombine)(const double* src, double* dst, std::int32_t n, std::int32_t L);
    void (*decomposeTwo)(const double* src, double* dst, const double* table,
                         const double* halfTable, std::int32_t n, std::int32_t L);
    void (*recombineTwo)(const double* src, double* dst, std::int32_t n, std::int32_t L);
    void (*sixteens)(const double* src, double* dst, const double* tables, std::int32_t n);
};

#define DCT_DECLARE_PASSES(Name, label, shown, feature, width, Lanes) \
    extern const PassSet k##Name##Passes;
DCT_FAST_BASELINE_PATH(DCT_DECLARE_PASSES)
#if DCT_CPU_DISPATCH
DCT_FAST_DISPATCHED_PATHS(DCT_DECLARE_PASSES)
#endif
#undef DCT_DECLARE_PASSES

#endif
