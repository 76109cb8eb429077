// The console dialogue, step by step. Output goes out piece by piece, every line break its
// own write, and is flushed before each read or wait so every prompt shows before input.
// Every write, flush and read is checked: the first that fails is reported and ends the
// dialogue, so a result that never reached its reader cannot pass for a finished run.
#include "driver/dialogue.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "dct/dct.h"
#include "driver/input.h"
#include "driver/platform/memory.h"
#include "driver/platform/number_text.h"
#include "driver/progress.h"

namespace {

constexpr int kLineBufferSize = 256;
constexpr int kRampDigits = 5;
constexpr int kResultDigits = 8;

constexpr char kCannotWrite[] = "cannot write the output";
constexpr char kCannotRead[] = "cannot read the input";

// The streams one dialogue runs on. Each step returns false once a read or a write has
// failed; the failure is reported where it happens, while errno still names its cause.
struct Console {
    std::FILE* in;
    std::FILE* out;
    const DialogueSetting& setting;
};

bool Fail(const Console& console, const char* what, bool afterPrompt = false)
{
    const int cause = errno;
    std::FILE* errors = console.setting.errors;
    if (afterPrompt && console.setting.errorsBesidePrompts)
        std::fputs("\n", errors);
    std::fputs(kMessagePrefix, errors);
    std::fputs(what, errors);
    if (cause != 0) {
        std::fputs(": ", errors);
        std::fputs(std::strerror(cause), errors);
    }
    std::fputs("\n", errors);
    std::fflush(errors);
    return false;
}

bool Write(const Console& console, const char* text)
{
    return std::fputs(text, console.out) != EOF || Fail(console, kCannotWrite);
}

bool Flush(const Console& console)
{
    return std::fflush(console.out) == 0 || Fail(console, kCannotWrite);
}

bool WriteNumber(const Console& console, double value, int digits, char* LineBuffer)
{
    // At most eight significant digits and an exponent: the text always fits the line buffer.
    static_cast<void>(NumberText(value, digits, LineBuffer, kLineBufferSize));
    return Write(console, LineBuffer);
}

bool Wait(const Console& console)
{
    if (!Flush(console))
        return false;
    errno = 0;
    WaitForKey(console.in);
    return !std::ferror(console.in) || Fail(console, kCannotRead);
}

// Asks with prompt and reads one answer; accepted, with value set, when it is a plain digit
// text. A line cut short by a read error is no answer at all.
bool Ask(const Console& console, const char* prompt, char* LineBuffer, std::int32_t& value,
         bool& accepted)
{
    if (!Write(console, prompt) || !Flush(console))
        return false;
    errno = 0;
    const bool plain = ReadAnswer(console.in, LineBuffer, kLineBufferSize);
    if (std::ferror(console.in))
        return Fail(console, kCannotRead, true);
    accepted = plain && ParseDigits(LineBuffer, value);
    return Write(console, "\n");
}

int Close(const Console& console, const char* message, int status)
{
    const bool closed = Write(console, "\n") && Write(console, message) && Write(console, "\n") &&
                        Write(console, "\n") && Write(console, "Push Enter for Exit") &&
                        Write(console, "\n") && Wait(console);
    return closed ? status : kStreamFailureStatus;
}

// Beside each allocation succeeding, the run's peak (the three arrays and FastDCT's 2.5 N
// doubles of scratch) must fit what the process can get: a system that overcommits would
// grant the arrays and stop the process later, when the ramp or a transform touches them,
// and a 32-bit process could lack the free addresses for the scratch after the whole direct
// phase.
bool AcquireArrays(DialogueMemory& memory, std::int32_t N)
{
    std::uint64_t peak[kPeakBlocks];
    PeakBlocks(N, peak);
    if (!MemoryCanHoldBlocks(peak, kPeakBlocks))
        return false;
    memory.LinearArray = new (std::nothrow) double[N];
    if (memory.LinearArray != nullptr)
        memory.SlowArray = new (std::nothrow) double[N];
    if (memory.SlowArray != nullptr)
        memory.FastArray = new (std::nothrow) double[N];
    return memory.FastArray != nullptr;
}

// Fills the input with the ramp 0..N-1, loads both work arrays with it, and prints it.
bool PrintRamp(const Console& console, DialogueMemory& memory, std::int32_t N)
{
    if (!Write(console, "Linear Array:") || !Write(console, "\n"))
        return false;
    for (std::int32_t i = 0; i < N; ++i) {
        memory.LinearArray[i] = i;
        memory.FastArray[i] = memory.LinearArray[i];
        memory.SlowArray[i] = memory.LinearArray[i];
        if (!WriteNumber(console, memory.LinearArray[i], kRampDigits, memory.LineBuffer) ||
            !Write(console, "\n"))
            return false;
    }
    return Write(console, "\n");
}

// The timed region holds only the fresh copies of the ramp and the transform calls; the
// count of finished repeats it publishes is one relaxed store per repeat.
float TimeRepeats(Transform transform, double* W, const double* LinearArray, std::int32_t N,
                  std::int32_t Cycle, std::uint32_t (*tick)(), std::atomic<std::int32_t>& done)
{
    const std::uint32_t t0 = tick();
    for (std::int32_t c = 0; c < Cycle; ++c) {
        for (std::int32_t i = 0; i < N; ++i)
            W[i] = LinearArray[i];
        transform(W, N);
        done.store(c + 1, std::memory_order_relaxed);
    }
    const std::uint32_t t1 = tick();
    return ElapsedSeconds(t0, t1);
}

bool PrintResult(const Console& console, const double* W, std::int32_t N, float seconds,
                 char* LineBuffer)
{
    for (std::int32_t k = 0; k < N; ++k)
        if (!WriteNumber(console, W[k], kResultDigits, LineBuffer) || !Write(console, "\n"))
            return false;
    return Write(console, "\n") && Write(console, "Finish computing") && Write(console, "\n") &&
           Write(console, "\n") && Write(console, "Time of computing: ") &&
           WriteNumber(console, seconds, kResultDigits, LineBuffer) && Write(console, " s.") &&
           Write(console, "\n") && Write(console, "\n");
}

double SquareGrowth(double N)
{
    return N * N;
}

double LogLinearGrowth(double N)
{
    return N * (std::log2(N) + 1.0);
}

struct Phase {
    const char* prompt;
    const char* name;  // as the progress line names it
    Transform transform;
    CostGrowth growth;
};

constexpr Phase kSlowPhase = {"Push Enter for make Slow DCT", "Slow DCT", SlowDCT, SquareGrowth};
constexpr Phase kFastPhase = {"Push Enter for make Fast DCT", "Fast DCT", FastDCT, LogLinearGrowth};

// One timed phase: Cycle fresh transforms of the ramp in W, then the last one's coefficients
// and the time. Not computed when the transform could not acquire its scratch: it then leaves
// NaN, which the ramp's transform never holds, and nothing is printed as a result.
bool RunPhase(const Console& console, const Phase& phase, double* W, const DialogueMemory& memory,
              std::int32_t N, std::int32_t Cycle, bool& computed)
{
    // "Start computing" must be on the screen while it computes, however long that takes.
    if (!Write(console, phase.prompt) || !Write(console, "\n") || !Wait(console) ||
        !Write(console, "Start computing") || !Write(console, "\n") || !Flush(console))
        return false;
    ProgressLine line;
    const DialogueSetting& setting = console.setting;
    // Watched when a line is drawn or an interruption is to be told of: the count, and when
    // it changed, is all an interrupted phase can tell.
    const bool watched = Cycle > 0 && (setting.progress != nullptr || setting.summarise);
    if (watched) {
        line.stream = setting.progress;
        line.columns = setting.progressColumns;
        line.errors = setting.summarise ? setting.errors : nullptr;
        line.phase = phase.name;
        line.repeats = Cycle;
        line.delayMs = setting.progressDelayMs;
        // A single call may take hours: its length is known beforehand from a smaller one.
        if (line.stream != nullptr)
            line.msPerCall =
                EstimateMsPerCall(phase.transform, phase.growth, W, memory.LinearArray, N);
        // The line is a help, not a result: without a thread the phase runs without it.
        StartProgress(line);
    }
    const float seconds =
        TimeRepeats(phase.transform, W, memory.LinearArray, N, Cycle, setting.tick, line.done);
    if (watched)
        StopProgress(line);
    computed = !std::isnan(W[0]);
    return !computed || PrintResult(console, W, N, seconds, memory.LineBuffer);
}

}  // namespace

int RunDialogue(std::FILE* in, std::FILE* out, DialogueMemory& memory,
                const DialogueSetting& setting)
{
    constexpr char kSymbols[] = "Was input symbols";
    constexpr char kNoMemory[] = "Not enough memory for Array";
    const Console console{in, out, setting};

    memory.LineBuffer = new (std::nothrow) char[kLineBufferSize];
    if (memory.LineBuffer == nullptr)
        return Close(console, kNoMemory, kNoMemoryStatus);
    char* LineBuffer = memory.LineBuffer;

    bool accepted = false;
    std::int32_t N = 0;
    if (!Ask(console, "Length of Array:", LineBuffer, N, accepted))
        return kStreamFailureStatus;
    if (!accepted)
        return Close(console, kSymbols, 0);
    if (!IsPowerOfTwo(N))
        return Close(console, "Length of Array not power of 2", 0);

    std::int32_t Cycle = 0;
    if (!Ask(console, "Number of repeats (from 5000 to 500000):", LineBuffer, Cycle, accepted))
        return kStreamFailureStatus;
    if (!accepted)
        return Close(console, kSymbols, 0);

    if (!AcquireArrays(memory, N))
        return Close(console, kNoMemory, kNoMemoryStatus);
    if (!PrintRamp(console, memory, N))
        return kStreamFailureStatus;

    bool computed = false;
    if (!RunPhase(console, kSlowPhase, memory.SlowArray, memory, N, Cycle, computed))
        return kStreamFailureStatus;
    if (computed && !RunPhase(console, kFastPhase, memory.FastArray, memory, N, Cycle, computed))
        return kStreamFailureStatus;
    if (!computed)
        return Close(console, kNoMemory, kNoMemoryStatus);

    if (!Write(console, "Push Enter for Exit") || !Write(console, "\n") || !Wait(console))
        return kStreamFailureStatus;
    return 0;
}

void ReleaseDialogueMemory(DialogueMemory& memory)
{
    delete[] memory.LineBuffer;
    delete[] memory.LinearArray;
    delete[] memory.SlowArray;
    delete[] memory.FastArray;
    memory = DialogueMemory();
}

void PeakBlocks(std::int32_t N, std::uint64_t* blocks)
{
    const std::uint64_t array = sizeof(double) * std::uint64_t(N);
    const std::uint64_t peak[kPeakBlocks] = {2 * array, array, array, array, array / 2};
    for (int i = 0; i < kPeakBlocks; ++i)
        blocks[i] = peak[i];
}
