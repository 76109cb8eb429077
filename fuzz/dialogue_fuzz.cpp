// Fuzz target: the whole dialogue read from a memory buffer, its output checked for shape.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/dialogue.h"

namespace {

// Larger answers only make the fuzzer wait on long transforms; they take no other path. The
// direct sum's N * N terms per repeat bound the work of one input.
constexpr std::int64_t kMaxN = 2048;
constexpr std::int64_t kMaxCycle = 4;
constexpr std::int64_t kMaxTerms = 1 << 20;

// The answer line starting at at, as the dialogue reads it, and where the next one starts.
std::string LineAt(const std::string& input, std::size_t& at)
{
    const std::size_t feed = input.find('\n', at);
    const std::size_t end = feed == std::string::npos ? input.size() : feed;
    std::string line = input.substr(at, end - at);
    if (feed != std::string::npos && !line.empty() && line.back() == '\r')
        line.pop_back();
    at = feed == std::string::npos ? input.size() : feed + 1;
    return line;
}

// The value of an all-digit line, growing no further once past limit; -1 for any other line,
// which the dialogue rejects, or takes no further than the length.
std::int64_t ValueOf(const std::string& line, std::int64_t limit)
{
    std::int64_t value = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return -1;
        if (value <= limit)
            value = value * 10 + (c - '0');
    }
    return value;
}

std::size_t Count(const std::string& text, const char* piece)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1))
        ++count;
    return count;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    const std::int64_t N = ValueOf(LineAt(input, at), kMaxN);
    const std::int64_t Cycle = ValueOf(LineAt(input, at), kMaxCycle);
    if (N > kMaxN || Cycle > kMaxCycle || N * N * Cycle > kMaxTerms)
        return 0;

    char unused = 0;
    std::FILE* in = fmemopen(input.empty() ? &unused : &input[0], input.size(), "r");
    char* outText = nullptr;
    std::size_t outSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    if (in == nullptr || out == nullptr)
        std::abort();

    DialogueMemory memory;
    const int status = RunDialogue(in, out, memory);
    ReleaseDialogueMemory(memory);
    std::fclose(in);
    std::fclose(out);
    const std::string output(outText, outSize);
    std::free(outText);

    // Arrays this small always fit, so every path ends with status 0.
    Check(status == 0);
    Check(output.compare(0, 16, "Length of Array:") == 0);
    Check(EndsWith(output, "Push Enter for Exit\n"));
    Check(Count(output, "Push Enter for Exit") == 1);
    Check(Count(output, "Not enough memory") == 0);
    // A run that got as far as the ramp finishes both phases.
    Check(Count(output, "Finish computing") == (Count(output, "Linear Array:") == 1 ? 2u : 0u));
    // No failed transform passes for a result.
    Check(Count(output, "nan") == 0 && Count(output, "inf") == 0);
    return 0;
}
