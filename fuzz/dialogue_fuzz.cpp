// Fuzz target: the whole dialogue read from a memory buffer, its output checked line by line
// against a model of the dialogue worked out from the input bytes alone: which answer is
// taken, which message ends the run or the full run's every line, the ramp's values exactly
// and each coefficient against a long double direct sum.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/dialogue.h"

namespace {

// Larger answers only make the fuzzer wait on long transforms; they take no other path. The
// direct sum's N * N terms per repeat bound the work of one input.
constexpr std::int64_t kMaxN = 2048;
constexpr std::int64_t kMaxCycle = 4;
constexpr std::int64_t kMaxTerms = 1 << 20;
// Inputs this long would reach the line read's own bound, which its own fuzzer covers.
constexpr std::size_t kMaxInput = 1 << 16;

constexpr std::size_t kLongestAnswer = 255;
constexpr std::int64_t kLargestValue = 2147483647;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// One answer as the dialogue must take it: the bytes up to "\n" or the end of input, less a
// "\r" just before the "\n"; a plain answer is at most 255 bytes, all of them digits, whose
// value fits in 31 bits (an empty answer is 0). value is -1 for any other.
std::int64_t AnswerAt(const std::string& input, std::size_t& at)
{
    const std::size_t feed = input.find('\n', at);
    const std::size_t end = feed == std::string::npos ? input.size() : feed;
    std::size_t length = end - at;
    if (feed != std::string::npos && length > 0 && input[end - 1] == '\r')
        --length;
    const std::string line = input.substr(at, length);
    at = feed == std::string::npos ? input.size() : feed + 1;
    if (line.size() > kLongestAnswer)
        return -1;
    std::int64_t value = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > kLargestValue)
            return -1;
    }
    return value;
}

bool IsPower(std::int64_t value)
{
    return value >= 2 && (value & (value - 1)) == 0;
}

// What the dialogue must print, up to the coefficients, which are checked by value.
struct Model {
    const char* message = nullptr;  // the closing message of a rejected answer, or none
    bool askedRepeats = false;
    std::int64_t N = 0;
    std::int64_t Cycle = 0;
};

Model ModelOf(const std::string& input)
{
    Model model;
    std::size_t at = 0;
    model.N = AnswerAt(input, at);
    if (model.N < 0) {
        model.message = "Was input symbols";
        return model;
    }
    if (!IsPower(model.N)) {
        model.message = "Length of Array not power of 2";
        return model;
    }
    model.askedRepeats = true;
    model.Cycle = AnswerAt(input, at);
    if (model.Cycle < 0)
        model.message = "Was input symbols";
    return model;
}

// The output, read a line at a time.
struct Reader {
    const std::string& text;
    std::size_t at = 0;

    // The next piece of exactly this text.
    void Expect(const std::string& piece)
    {
        Check(text.compare(at, piece.size(), piece) == 0);
        at += piece.size();
    }

    std::string Line()
    {
        const std::size_t feed = text.find('\n', at);
        Check(feed != std::string::npos);
        std::string line = text.substr(at, feed - at);
        at = feed + 1;
        return line;
    }
};

std::string Significant(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// The ramp's transform by the defining sums in long double: the mean, then the cosine sums.
// Worked out once for each N.
const std::vector<long double>& Reference(std::int64_t N)
{
    static std::vector<long double> known[32];
    int log2 = 0;
    while ((std::int64_t{1} << log2) < N)
        ++log2;
    std::vector<long double>& X = known[log2];
    if (!X.empty())
        return X;
    const long double pi = 3.141592653589793238462643383279502884L;
    X.resize(static_cast<std::size_t>(N));
    long double sum = 0;
    for (std::int64_t n = 0; n < N; ++n)
        sum += n;
    X[0] = sum / N;
    for (std::int64_t k = 1; k < N; ++k) {
        long double s = 0;
        for (std::int64_t n = 0; n < N; ++n)
            s += n * std::cos(pi * k * (2 * n + 1) / (2 * N));
        X[k] = s;
    }
    return X;
}

// N coefficient lines. With no repeat the work array still holds the ramp, printed with 8
// digits; otherwise each line is within a rounding of the 8-digit text and the transform's
// own error of the reference, the latter relative to the largest coefficient.
void ExpectCoefficients(Reader& out, const Model& model, const std::vector<long double>& X)
{
    long double largest = 0;
    for (const long double x : X)
        largest = std::fabs(x) > largest ? std::fabs(x) : largest;
    for (std::int64_t k = 0; k < model.N; ++k) {
        const std::string line = out.Line();
        if (model.Cycle == 0) {
            Check(line == Significant(static_cast<double>(k), 8));
            continue;
        }
        char* end = nullptr;
        const long double got = std::strtod(line.c_str(), &end);
        Check(!line.empty() && *end == '\0');
        const long double want = X[static_cast<std::size_t>(k)];
        Check(std::fabs(got - want) <= 6e-8L * std::fabs(want) + 1e-11L * largest);
    }
}

void ExpectPhase(Reader& out, const Model& model, const char* prompt,
                 const std::vector<long double>& X)
{
    out.Expect(std::string(prompt) + "\nStart computing\n");
    ExpectCoefficients(out, model, X);
    // The clock given to the dialogue stands still, so every phase takes 0 s.
    out.Expect("\nFinish computing\n\nTime of computing: 0 s.\n\n");
}

void ExpectOutput(const std::string& output, const Model& model, int status)
{
    Reader out{output};
    out.Expect("Length of Array:\n");
    if (model.askedRepeats)
        out.Expect("Number of repeats (from 5000 to 500000):\n");
    if (model.message != nullptr) {
        out.Expect(std::string("\n") + model.message + "\n\nPush Enter for Exit\n");
    } else {
        out.Expect("Linear Array:\n");
        for (std::int64_t i = 0; i < model.N; ++i)
            out.Expect(Significant(static_cast<double>(i), 5) + "\n");
        out.Expect("\n");
        static const std::vector<long double> none;
        const std::vector<long double>& X = model.Cycle > 0 ? Reference(model.N) : none;
        ExpectPhase(out, model, "Push Enter for make Slow DCT", X);
        ExpectPhase(out, model, "Push Enter for make Fast DCT", X);
        out.Expect("Push Enter for Exit\n");
    }
    Check(out.at == output.size());
    // Arrays this small always fit, so every path ends with status 0.
    Check(status == 0);
}

std::uint32_t StillClock()
{
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    const Model model = ModelOf(input);
    if (model.message == nullptr &&
        (model.N > kMaxN || model.Cycle > kMaxCycle || model.N * model.N * model.Cycle > kMaxTerms))
        return 0;

    char unused = 0;
    std::FILE* in = fmemopen(input.empty() ? &unused : &input[0], input.size(), "r");
    char* outText = nullptr;
    std::size_t outSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    if (in == nullptr || out == nullptr)
        std::abort();

    DialogueSetting setting;
    setting.tick = StillClock;
    DialogueMemory memory;
    const int status = RunDialogue(in, out, memory, setting);
    ReleaseDialogueMemory(memory);
    std::fclose(in);
    std::fclose(out);
    const std::string output(outText, outSize);
    std::free(outText);

    ExpectOutput(output, model, status);
    return 0;
}
