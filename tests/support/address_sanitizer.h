// Whether this test program is built with AddressSanitizer, whose shadow memory and thread
// bookkeeping change what a limited address space admits.
#ifndef TESTS_SUPPORT_ADDRESS_SANITIZER_H
#define TESTS_SUPPORT_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

#endif
