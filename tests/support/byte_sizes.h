// Sizes in bytes, as the memory tests count them.
#ifndef TESTS_SUPPORT_BYTE_SIZES_H
#define TESTS_SUPPORT_BYTE_SIZES_H

#include <cstdint>

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

#endif
