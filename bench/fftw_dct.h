// FFTW's REDFT10 (its DCT-II), planned once per length and rescaled to this program's
// convention, for the scaling benchmark and its tests.
#ifndef BENCH_FFTW_DCT_H
#define BENCH_FFTW_DCT_H

#include <cstdint>

// The report's label of a row whose plan was measured in this process (fromWisdom false):
// FFTW_MEASURE times candidate plans and may choose another in another process, so the row
// may read otherwise there. A plan from wisdom is the one recorded, in every run that reads it.
constexpr char kMeasuredPlanLabel[] = "FFTW plan measured in this run";
// The planning rows' label: FFTW_MEASURE times as many candidate plans as their times lead it
// to, so what it costs moves from run to run (the row at N = 4 by 15 % over five runs on a KVM
// guest of an AMD EPYC, family 26 model 2).
constexpr char kPlanningLabel[] = "FFTW_MEASURE's own timings: varies from run to run";

// One length's plan with its own input and output arrays (FFTW's aligned memory).
struct FftwDCT {
    std::int32_t N;
    double* in;
    double* out;
    void* plan;
    bool fromWisdom;  // the plan FFTW's wisdom held for N, not one measured for this call
};

// Plans REDFT10 of length N: the plan FFTW's wisdom holds for N where it holds one (imported
// from a file, or learnt from an earlier plan of N), else with FFTW_MEASURE, which times
// candidate plans, so it takes a while and may choose another plan in another process. False
// when FFTW cannot make the plan.
bool MakeFftwDCT(std::int32_t N, FftwDCT* fftw);
// Always with FFTW_MEASURE (from the wisdom there is, if any): what planning itself costs.
bool MeasureFftwDCT(std::int32_t N, FftwDCT* fftw);
void ReleaseFftwDCT(FftwDCT* fftw);

// Drops what FFTW has learnt from earlier plans, so the next plan measures afresh: for timing
// the planning itself. Plans already made are not affected.
void ForgetFftwWisdom();

// The wisdom set aside while a row plans from none, and put back after: the plans made later
// in the same process are then those the earlier wisdom gives.
struct FftwWisdomAside {
    char* text;  // FFTW's export, null when there was none to keep
};
void SetFftwWisdomAside(FftwWisdomAside* aside);
bool PutFftwWisdomBack(FftwWisdomAside* aside);

// The wisdom read from a file FFTW wrote (false when it cannot be read or is not wisdom) and
// written to one (false when it cannot be written).
bool ImportFftwWisdom(const char* path);
bool ExportFftwWisdom(const char* path);

// Copies values into the plan's input, runs it, and writes back X[0] = Y[0] / (2N),
// X[k] = Y[k] / 2: the coefficients SlowDCT and FastDCT give.
void RunFftwDCT(const FftwDCT& fftw, double* values);

// The library's own version text, with the instruction sets it was built for
// ("fftw-3.3.10-sse2-avx-avx2-avx2_128-avx512").
const char* FftwVersion();

#endif
