// Arrays of doubles that start at a chosen boundary, from plain array new. Where an array lies
// decides whether a store into it straddles a 32- or 64-byte boundary, and a load that follows
// such a store soon after waits for it to be written instead of taking its value on the way;
// the allocator's own 16-byte alignment leaves that to the blocks freed before. A timed loop
// whose arrays start at a fixed boundary runs at the same speed whatever ran before it.
#ifndef BENCH_PLACED_ARRAYS_H
#define BENCH_PLACED_ARRAYS_H

#include <cstddef>
#include <cstdint>
#include <new>

// A cache line, and the widest store (AVX-512's) any path or the C library's copy makes.
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kPageBytes = 4096;

struct PlacedDoubles {
    double* block;   // what new[] gave, for delete[]
    double* values;  // count doubles from a multiple of the boundary
};

// count doubles starting at a multiple of boundary bytes (a power of two, a multiple of
// sizeof(double)). False when memory runs out.
inline bool PlaceDoubles(std::size_t count, std::size_t boundary, PlacedDoubles* placed)
{
    const std::size_t slack = boundary / sizeof(double);
    placed->block = new (std::nothrow) double[count + slack];
    placed->values = nullptr;
    if (placed->block == nullptr)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(placed->block);
    const std::size_t skip = (boundary - address % boundary) % boundary / sizeof(double);
    placed->values = placed->block + skip;
    return true;
}

inline void ReleasePlacedDoubles(PlacedDoubles* placed)
{
    delete[] placed->block;
    placed->block = nullptr;
    placed->values = nullptr;
}

// count rounded up to whole lines: where the next array of a block starts.
inline std::size_t WholeLines(std::size_t count)
{
    const std::size_t perLine = kLineBytes / sizeof(double);
    return (count + perLine - 1) / perLine * perLine;
}

#endif
