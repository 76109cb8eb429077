// Fuzz target: ParseDigits and IsPowerOfTwo on arbitrary bytes, against a plain digit rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/input.h"

namespace {

constexpr std::int32_t kUntouched = -12345;

// The rule written out plainly: every byte a digit and the decimal value at most 2147483647.
// The value is built in 64 bits and stops growing past the limit, so it cannot overflow.
bool PlainDigits(const std::string& text, std::int32_t& value)
{
    std::int64_t acc = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        if (acc <= 2147483647)
            acc = acc * 10 + (c - '0');
    }
    if (acc > 2147483647)
        return false;
    value = static_cast<std::int32_t>(acc);
    return true;
}

bool PlainPowerOfTwo(std::int32_t value)
{
    return value >= 2 && (value & (value - 1)) == 0;
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // ParseDigits sees a zero-terminated text: what comes before the first NUL.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text(bytes.c_str());

    std::int32_t value = kUntouched;
    std::int32_t expected = kUntouched;
    const bool accepted = ParseDigits(text.c_str(), value);
    Check(accepted == PlainDigits(text, expected));
    Check(value == expected);  // also: a rejected text leaves value untouched
    if (accepted)
        Check(IsPowerOfTwo(value) == PlainPowerOfTwo(value));

    // The first four bytes as any 32-bit value, negative ones included.
    if (size >= 4) {
        std::int32_t raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        Check(IsPowerOfTwo(raw) == PlainPowerOfTwo(raw));
    }
    return 0;
}
