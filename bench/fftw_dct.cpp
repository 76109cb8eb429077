// FFTW's REDFT10, planned once and rescaled to X[0] = Y[0] / (2N), X[k] = Y[k] / 2.
#include "bench/fftw_dct.h"

#include <cstddef>
#include <cstdlib>

#include <fftw3.h>

namespace {

// The arrays are allocated before planning because a plan is bound to the addresses it is made
// with. On failure everything is released and the pointers are left null.
bool PlanFftwDCT(std::int32_t N, unsigned flags, FftwDCT* fftw)
{
    fftw->N = N;
    fftw->in = fftw_alloc_real(static_cast<std::size_t>(N));
    fftw->out = fftw_alloc_real(static_cast<std::size_t>(N));
    // Set before the allocations are checked, since ReleaseFftwDCT tests it on the failure path.
    fftw->plan = nullptr;
    fftw->fromWisdom = false;
    if (fftw->in == nullptr || fftw->out == nullptr) {
        ReleaseFftwDCT(fftw);
        return false;
    }
    // With FFTW_WISDOM_ONLY the planner returns null rather than time anything when it has no
    // wisdom for N.
    if ((flags & FFTW_WISDOM_ONLY) != 0) {
        fftw->plan = fftw_plan_r2r_1d(N, fftw->in, fftw->out, FFTW_REDFT10, flags);
        fftw->fromWisdom = fftw->plan != nullptr;
    }
    // Measuring overwrites both arrays, so input is stored only after planning, on each run.
    if (fftw->plan == nullptr)
        fftw->plan = fftw_plan_r2r_1d(N, fftw->in, fftw->out, FFTW_REDFT10, FFTW_MEASURE);
    if (fftw->plan == nullptr) {
        ReleaseFftwDCT(fftw);
        return false;
    }
    return true;
}

}  // namespace

bool MakeFftwDCT(std::int32_t N, FftwDCT* fftw)
{
    return PlanFftwDCT(N, FFTW_MEASURE | FFTW_WISDOM_ONLY, fftw);
}

bool MeasureFftwDCT(std::int32_t N, FftwDCT* fftw)
{
    return PlanFftwDCT(N, FFTW_MEASURE, fftw);
}

void ReleaseFftwDCT(FftwDCT* fftw)
{
    if (fftw->plan != nullptr)
        fftw_destroy_plan(static_cast<fftw_plan>(fftw->plan));
    fftw_free(fftw->in);
    fftw_free(fftw->out);
    fftw->plan = nullptr;
    fftw->in = nullptr;
    fftw->out = nullptr;
}

void ForgetFftwWisdom()
{
    fftw_forget_wisdom();
}

// The export must come before the forget, which would leave nothing to save.
void SetFftwWisdomAside(FftwWisdomAside* aside)
{
    aside->text = fftw_export_wisdom_to_string();
    fftw_forget_wisdom();
}

bool PutFftwWisdomBack(FftwWisdomAside* aside)
{
    // An import adds to the wisdom present, so what was learnt meanwhile is dropped first.
    fftw_forget_wisdom();
    const bool imported =
        aside->text == nullptr || fftw_import_wisdom_from_string(aside->text) != 0;
    // FFTW's export is the caller's to release with free().
    std::free(aside->text);
    aside->text = nullptr;
    return imported;
}

bool ImportFftwWisdom(const char* path)
{
    return fftw_import_wisdom_from_filename(path) != 0;
}

bool ExportFftwWisdom(const char* path)
{
    return fftw_export_wisdom_to_filename(path) != 0;
}

void RunFftwDCT(const FftwDCT& fftw, double* values)
{
    const std::int32_t N = fftw.N;
    for (std::int32_t k = 0; k < N; ++k)
        fftw.in[k] = values[k];
    fftw_execute(static_cast<fftw_plan>(fftw.plan));
    // REDFT10 doubles the sum: four ones give Y[0] = 8, and 8 / (2 * 4) = 1, their mean.
    values[0] = fftw.out[0] / (2.0 * N);
    // Halving is exact, so the multiplication equals the division by 2.
    for (std::int32_t k = 1; k < N; ++k)
        values[k] = fftw.out[k] * 0.5;
}

const char* FftwVersion()
{
    return fftw_version;
}
