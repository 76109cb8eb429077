// FFTW's REDFT10, planned once and rescaled to X[0] = Y[0] / (2N), X[k] = Y[k] / 2.
#include "bench/fftw_dct.h"

#include <cstddef>

#include <fftw3.h>

// Each FftwDCT ties one FFTW plan to the two arrays it was planned on, so callers' values pass
// through them. MakeFftwDCT must succeed before RunFftwDCT, and ReleaseFftwDCT ends the plan and
// both arrays. Planning with FFTW_MEASURE overwrites the arrays, so input is copied in only at run
// time.
bool MakeFftwDCT(std::int32_t N, FftwDCT* fftw)
{
    fftw->N = N;
    fftw->in = fftw_alloc_real(static_cast<std::size_t>(N));
    fftw->out = fftw_alloc_real(static_cast<std::size_t>(N));
    // Null before planning, so a failed allocation reaches the release with no indeterminate plan.
    fftw->plan = nullptr;
    if (fftw->in != nullptr && fftw->out != nullptr)
        fftw->plan = fftw_plan_r2r_1d(N, fftw->in, fftw->out, FFTW_REDFT10, FFTW_MEASURE);
    if (fftw->plan == nullptr) {
        ReleaseFftwDCT(fftw);
        return false;
    }
    return true;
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

void RunFftwDCT(const FftwDCT& fftw, double* values)
{
    const std::int32_t N = fftw.N;
    for (std::int32_t k = 0; k < N; ++k)
        fftw.in[k] = values[k];
    fftw_execute(static_cast<fftw_plan>(fftw.plan));
    // REDFT10 doubles the sum, so this is the mean: four ones give 8 / 8 = 1.
    values[0] = fftw.out[0] / (2.0 * N);
    // Halving is exact, so the multiplication equals the division by 2.
    for (std::int32_t k = 1; k < N; ++k)
        values[k] = fftw.out[k] * 0.5;
}

const char* FftwVersion()
{
    return fftw_version;
}
