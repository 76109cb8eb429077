// What decides dct_scaling's figures, recorded with them: the console header, the CSV and the
// JSON context all carry it, so a table made from a report can name its machine and build.
#ifndef BENCH_RUN_CONTEXT_H
#define BENCH_RUN_CONTEXT_H

// Adds to the report's context: the processor, the hypervisor it runs under, the path FastDCT
// takes on it, the compiler, the C library, the build type, the version of each library
// compared, and the source commit. Called before the rows run.
void AddRunContext();

#endif
