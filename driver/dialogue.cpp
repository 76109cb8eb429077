// The console dialogue, step by step. Output goes out piece by piece, every line break its
// own write, and is flushed before each read or wait so every prompt shows before input.
#include "driver/dialogue.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "dct/dct.h"
#include "driver/input.h"
#include "driver/platform.h"

namespace {

constexpr int kLineBufferSize = 256;
constexpr int kRampDigits = 5;
constexpr int kResultDigits = 8;

using Transform = void (*)(double* values, std::int32_t N);

void Write(std::FILE* out, const char* text)
{
    std::fputs(text, out);
}

void WriteNumber(std::FILE* out, double value, int digits, char* LineBuffer)
{
    NumberText(value, digits, LineBuffer, kLineBufferSize);
    Write(out, LineBuffer);
}

void Wait(std::FILE* in, std::FILE* out)
{
    std::fflush(out);
    WaitForKey(in);
}

// Asks with prompt and reads one answer; true with value set when it is a plain digit text.
bool Ask(std::FILE* in, std::FILE* out, const char* prompt, char* LineBuffer,
         std::int32_t& value)
{
    Write(out, prompt);
    std::fflush(out);
    const bool plain = ReadAnswer(in, LineBuffer, kLineBufferSize);
    Write(out, "\n");
    return plain && ParseDigits(LineBuffer, value);
}

int Close(std::FILE* in, std::FILE* out, const char* message, int status)
{
    Write(out, "\n");
    Write(out, message);
    Write(out, "\n");
    Write(out, "\n");
    Write(out, "Push Enter for Exit");
    Write(out, "\n");
    Wait(in, out);
    return status;
}

// The three arrays are all written at once, so beside each allocation succeeding they must
// fit the machine together; a process that overcommits would be stopped later instead.
bool AcquireArrays(DialogueMemory& memory, std::int32_t N)
{
    if (!MemoryCanHold(3 * sizeof(double) * static_cast<std::uint64_t>(N)))
        return false;
    memory.LinearArray = new (std::nothrow) double[N];
    if (memory.LinearArray != nullptr)
        memory.SlowArray = new (std::nothrow) double[N];
    if (memory.SlowArray != nullptr)
        memory.FastArray = new (std::nothrow) double[N];
    return memory.FastArray != nullptr;
}

// Fills the input with the ramp 0..N-1, loads both work arrays with it, and prints it.
void PrintRamp(std::FILE* out, DialogueMemory& memory, std::int32_t N)
{
    Write(out, "Linear Array:");
    Write(out, "\n");
    for (std::int32_t i = 0; i < N; ++i) {
        memory.LinearArray[i] = i;
        memory.FastArray[i] = memory.LinearArray[i];
        memory.SlowArray[i] = memory.LinearArray[i];
        WriteNumber(out, memory.LinearArray[i], kRampDigits, memory.LineBuffer);
        Write(out, "\n");
    }
    Write(out, "\n");
}

// The timed region holds only the fresh copies of the ramp and the transform calls.
float TimeRepeats(Transform transform, double* W, const double* LinearArray, std::int32_t N,
                  std::int32_t Cycle)
{
    const std::uint32_t t0 = TickCount();
    for (std::int32_t c = 0; c < Cycle; ++c) {
        for (std::int32_t i = 0; i < N; ++i)
            W[i] = LinearArray[i];
        transform(W, N);
    }
    const std::uint32_t t1 = TickCount();
    return ElapsedSeconds(t0, t1);
}

void PrintResult(std::FILE* out, const double* W, std::int32_t N, float seconds,
                 char* LineBuffer)
{
    for (std::int32_t k = 0; k < N; ++k) {
        WriteNumber(out, W[k], kResultDigits, LineBuffer);
        Write(out, "\n");
    }
    Write(out, "\n");
    Write(out, "Finish computing");
    Write(out, "\n");
    Write(out, "\n");
    Write(out, "Time of computing: ");
    WriteNumber(out, seconds, kResultDigits, LineBuffer);
    Write(out, " s.");
    Write(out, "\n");
    Write(out, "\n");
}

// One timed phase: Cycle fresh transforms of the ramp in W, then the last one's coefficients
// and the time. False when the transform could not acquire its scratch: it then leaves NaN,
// which the ramp's transform never holds, and nothing is printed as a result.
bool RunPhase(std::FILE* in, std::FILE* out, const char* prompt, Transform transform,
              double* W, const DialogueMemory& memory, std::int32_t N, std::int32_t Cycle)
{
    Write(out, prompt);
    Write(out, "\n");
    Wait(in, out);
    Write(out, "Start computing");
    Write(out, "\n");
    const float seconds = TimeRepeats(transform, W, memory.LinearArray, N, Cycle);
    if (std::isnan(W[0]))
        return false;
    PrintResult(out, W, N, seconds, memory.LineBuffer);
    return true;
}

}  // namespace

int RunDialogue(std::FILE* in, std::FILE* out, DialogueMemory& memory)
{
    constexpr char kSymbols[] = "Was input symbols";
    constexpr char kNoMemory[] = "Not enough memory for Array";

    memory.LineBuffer = new (std::nothrow) char[kLineBufferSize];
    if (memory.LineBuffer == nullptr)
        return Close(in, out, kNoMemory, 1);
    char* LineBuffer = memory.LineBuffer;

    std::int32_t N = 0;
    if (!Ask(in, out, "Length of Array:", LineBuffer, N))
        return Close(in, out, kSymbols, 0);
    if (!IsPowerOfTwo(N))
        return Close(in, out, "Length of Array not power of 2", 0);

    std::int32_t Cycle = 0;
    if (!Ask(in, out, "Number of repeats (from 5000 to 500000):", LineBuffer, Cycle))
        return Close(in, out, kSymbols, 0);

    if (!AcquireArrays(memory, N))
        return Close(in, out, kNoMemory, 1);
    PrintRamp(out, memory, N);

    if (!RunPhase(in, out, "Push Enter for make Slow DCT", SlowDCT, memory.SlowArray, memory,
                  N, Cycle) ||
        !RunPhase(in, out, "Push Enter for make Fast DCT", FastDCT, memory.FastArray, memory,
                  N, Cycle))
        return Close(in, out, kNoMemory, 1);

    Write(out, "Push Enter for Exit");
    Write(out, "\n");
    Wait(in, out);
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
