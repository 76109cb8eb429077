// The table of the report's methods, each behind the build option of the library it needs.
#include "bench/scaling_methods.h"

#include <cstring>
#include <new>

#include "bench/kept_table_dct.h"
#include "bench/peer_dcts.h"
#include "bench/plain_fast_dct.h"
#include "bench/scaling_rows.h"

namespace {

// The kept-table variant's tables and scratch, made for each length.
const void* KeepTable(std::int32_t N)
{
    // Made with new[] because ReleaseTable uses delete[]. Either failure, of this allocation or of
    // MakeKeptTable, reaches the caller as null, the sign in KeptCalls that the length cannot be
    // run.
    KeptTable* kept = new (std::nothrow) KeptTable[1];
    if (kept != nullptr && !MakeKeptTable(N, kept)) {
        delete[] kept;
        return nullptr;
    }
    return kept;
}

// kept must come from KeepTable: the cast back from void is unchecked.
void RunKeptTable(const void* kept, double* values)
{
    KeptTableDCT(*static_cast<const KeptTable*>(kept), values);
}

void ReleaseTable(const void* kept)
{
    // Casting const away is allowed because KeepTable created the object non-const. Its contents
    // are released before the object that points to them.
    KeptTable* table = const_cast<KeptTable*>(static_cast<const KeptTable*>(kept));
    ReleaseKeptTable(table);
    delete[] table;
}

const KeptCalls kKeptTableCalls = {KeepTable, RunKeptTable, ReleaseTable, "not enough memory",
                                   nullptr};

#ifdef DCT_HAVE_FFTW
// The plan of the length, held by scaling_rows.cpp until the last row has run, as a caller of
// FFTW holds it.
const void* KeepPlan(std::int32_t N)
{
    return FftwPlanAt(N);
}

void RunPlan(const void* kept, double* values)
{
    RunFftwDCT(*static_cast<const FftwDCT*>(kept), values);
}

// Only a plan that did not come from wisdom gets a label, since measuring afresh may choose
// another plan in another run.
const char* PlanLabel(const void* kept)
{
    return static_cast<const FftwDCT*>(kept)->fromWisdom ? nullptr : kMeasuredPlanLabel;
}

// There is no release function: the plan belongs to the map in scaling_rows.cpp, and releasing it
// after one row would leave the length's later rows with a dead plan.
const KeptCalls kFftwCalls = {KeepPlan, RunPlan, nullptr, "FFTW cannot plan this length",
                              PlanLabel};
#endif

// Each entry sets exactly one of transform and kept, and RunScalingMethod relies on it: with kept
// null it calls transform unchecked. SlowDCT stops at the shorter kLargestDirect, and PlainFastDCT
// has timing rows but no accuracy rows.
const ScalingMethod kMethods[] = {
    {"SlowDCT", SlowDCT, nullptr, true, true, kLargestDirect, nullptr},
    {"FastDCT", FastDCT, nullptr, true, true, kLargestFast, nullptr},
    {"PlainFastDCT", PlainFastDCT, nullptr, true, false, kLargestFast, nullptr},
    {"KeptTable", nullptr, &kKeptTableCalls, true, true, kLargestFast, nullptr},
#ifdef DCT_HAVE_FFTW
    {kFftwRowName, nullptr, &kFftwCalls, true, true, kLargestFast, "FFTW"},
#endif
#ifdef DCT_HAVE_OPENCV
    {"OpenCV_dct", OpencvDCT, nullptr, true, true, kLargestFast, "OpenCV"},
#endif
#ifdef DCT_HAVE_POCKETFFT
    {"pocketfft_dct", PocketfftDCT, nullptr, true, true, kLargestFast, "pocketfft"},
#endif
};

}  // namespace

// Points into the same static array as ScalingMethodNamed, so RegisterTimingRows can skip the
// reference row by comparing addresses.
const ScalingMethod* ScalingMethods(std::size_t* count)
{
    *count = sizeof kMethods / sizeof kMethods[0];
    return kMethods;
}

const ScalingMethod* ScalingMethodNamed(const char* name)
{
    for (const ScalingMethod& method : kMethods) {
        if (std::strcmp(method.name, name) == 0)
            return &method;
    }
    return nullptr;
}

bool RunScalingMethod(const ScalingMethod& method, double* values, std::int32_t N,
                      const char** label)
{
    // Cleared before anything can fail, so a false return never leaves the caller an old label.
    if (label != nullptr)
        *label = nullptr;
    if (method.kept == nullptr) {
        method.transform(values, N);
        return true;
    }
    const void* kept = method.kept->keep(N);
    if (kept == nullptr)
        return false;
    // Asked before the release below, because the label function reads what was kept.
    if (label != nullptr && method.kept->label != nullptr)
        *label = method.kept->label(kept);
    method.kept->run(kept, values);
    if (method.kept->release != nullptr)
        method.kept->release(kept);
    return true;
}
