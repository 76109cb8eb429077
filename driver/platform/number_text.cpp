// The number text, through std::to_chars where the standard library has it for double, else
// through snprintf.
#include "driver/platform/number_text.h"

#include <charconv>

// std::to_chars for double came late to some standard libraries: libstdc++ 11, libc++ 14, and
// Apple's libc++ only from macOS 13.3. Elsewhere snprintf gives the same text.
#if defined(DCT_NO_TO_CHARS)
#define DCT_HAS_DOUBLE_TO_CHARS 0
#elif defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define DCT_HAS_DOUBLE_TO_CHARS 1
#elif defined(_LIBCPP_VERSION) && _LIBCPP_VERSION >= 14000 && !defined(__APPLE__)
#define DCT_HAS_DOUBLE_TO_CHARS 1
#elif defined(_LIBCPP_VERSION) && defined(__APPLE__) && \
    defined(_LIBCPP_AVAILABILITY_HAS_TO_CHARS_FLOATING_POINT)
#define DCT_HAS_DOUBLE_TO_CHARS _LIBCPP_AVAILABILITY_HAS_TO_CHARS_FLOATING_POINT
#else
#define DCT_HAS_DOUBLE_TO_CHARS 0
#endif

#if !DCT_HAS_DOUBLE_TO_CHARS
#include <clocale>
#include <cstdio>
#include <cstring>
#endif

#if DCT_HAS_DOUBLE_TO_CHARS

bool NumberText(double value, int digits, char* buffer, int size)
{
    if (size <= 0)
        return false;
    const auto result =
        std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general, digits);
    if (result.ec != std::errc()) {
        buffer[0] = '\0';
        return false;
    }
    *result.ptr = '\0';
    return true;
}

#else

namespace {

// A locale set by whoever embeds the dialogue may write another decimal point; the text
// always has '.'.
void UseDecimalPoint(char* text)
{
    const char* point = std::localeconv()->decimal_point;
    const std::size_t length = std::strlen(point);
    if (length == 0 || (length == 1 && point[0] == '.'))
        return;
    char* at = std::strstr(text, point);
    if (at == nullptr)
        return;
    *at = '.';
    std::memmove(at + 1, at + length, std::strlen(at + length) + 1);
}

}  // namespace

bool NumberText(double value, int digits, char* buffer, int size)
{
    if (size <= 0)
        return false;
    const int length = std::snprintf(buffer, static_cast<std::size_t>(size), "%.*g", digits, value);
    if (length < 0 || length >= size) {
        buffer[0] = '\0';
        return false;
    }
    UseDecimalPoint(buffer);
    return true;
}

#endif
