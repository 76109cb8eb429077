// The peers' DCT-II, each declared where the build has its library (DCT_HAVE_FFTW,
// DCT_HAVE_OPENCV, DCT_HAVE_POCKETFFT).
#ifndef BENCH_PEER_DCTS_H
#define BENCH_PEER_DCTS_H

#ifdef DCT_HAVE_FFTW
#include "bench/fftw_dct.h"
#endif
#ifdef DCT_HAVE_OPENCV
#include "bench/opencv_dct.h"
#endif
#ifdef DCT_HAVE_POCKETFFT
#include "bench/pocketfft_dct.h"
#endif

#endif
