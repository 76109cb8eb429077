// The rows' shared input and FFTW's plans, one per length.
#include "bench/scaling_rows.h"

#include <cerrno>
#include <cstdio>
#include <map>

#ifdef DCT_HAVE_FFTW
#include "bench/fftw_dct.h"
#endif

namespace {

#ifdef DCT_HAVE_FFTW
// Plans live until the last row has run: FFTW_MEASURE is slow, and every row of a length uses
// one.
std::map<std::int32_t, FftwDCT>& Plans()
{
    // A map's entries do not move when others are inserted, so a pointer handed out for one length
    // stays valid while further lengths are planned.
    static std::map<std::int32_t, FftwDCT> plans;
    return plans;
}

const FftwDCT* PlanFor(std::int32_t N)
{
    auto found = Plans().find(N);
    // A length FFTW could not plan is stored too, with a null plan, so it is not tried again.
    if (found != Plans().end())
        return found->second.plan != nullptr ? &found->second : nullptr;
    FftwDCT fftw;
    MakeFftwDCT(N, &fftw);
    Plans()[N] = fftw;
    return fftw.plan != nullptr ? &Plans()[N] : nullptr;
}
#endif

}  // namespace

bool HaveFftw()
{
#ifdef DCT_HAVE_FFTW
    return true;
#else
    return false;
#endif
}

bool RunFftwAt(std::int32_t N, double* values)
{
#ifdef DCT_HAVE_FFTW
    const FftwDCT* fftw = PlanFor(N);
    if (fftw == nullptr)
        return false;
    RunFftwDCT(*fftw, values);
    return true;
#else
    (void)N;
    (void)values;
    return false;
#endif
}

const FftwDCT* FftwPlanAt(std::int32_t N)
{
#ifdef DCT_HAVE_FFTW
    return PlanFor(N);
#else
    (void)N;
    return nullptr;
#endif
}

void ReleaseFftwPlans()
{
#ifdef DCT_HAVE_FFTW
    for (auto& entry : Plans())
        ReleaseFftwDCT(&entry.second);
    // Without this, PlanFor would find the released plans and hand them out again. Pointers from
    // FftwPlanAt are dead from here on.
    Plans().clear();
#endif
}

bool ReadFftwWisdom(const char* path, bool* found)
{
    *found = false;
#ifdef DCT_HAVE_FFTW
    // Opened only to tell a missing file from other failures: ENOENT returns true with *found
    // false, while a file that exists but cannot be opened returns false.
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return errno == ENOENT;
    std::fclose(file);
    *found = true;
    return ImportFftwWisdom(path);
#else
    (void)path;
    return true;
#endif
}

bool WriteFftwWisdom(const char* path)
{
#ifdef DCT_HAVE_FFTW
    return ExportFftwWisdom(path);
#else
    (void)path;
    return true;
#endif
}

void SetErrorCounter(benchmark::State& state, double error)
{
    // The name must equal kErrorCounter in scaling_reporter.cpp, which recognises an accuracy row
    // by this counter alone.
    state.counters["rel_l2_error"] = error;
}
