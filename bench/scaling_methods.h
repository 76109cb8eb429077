// The methods the scaling report compares, one entry each: the rows' name, how the method is
// called, and which rows it has. The timing and accuracy rows and the tests take the list from
// here; the docs' generator (.ci/checks/scaling_table.py) finds the methods in the rows the
// report prints, in the order and with the words of its WORDS for those it knows, and gives one
// it does not know columns under its rows' name. A new method is its own file, one entry in
// scaling_methods.cpp, and its words in WORDS and the docs.
#ifndef BENCH_SCALING_METHODS_H
#define BENCH_SCALING_METHODS_H

#include <cstddef>
#include <cstdint>

#include "dct/dct.h"

// What a method keeps between calls (a plan, a table), made for one length before the clock
// starts and used by every call; null when it cannot be made at that length.
struct KeptCalls {
    const void* (*keep)(std::int32_t N);
    void (*run)(const void* kept, double* values);
    void (*release)(const void* kept);  // null: what keep gave is not the caller's to release
    const char* whyNotKept;             // a timing row's message where keep gives null
    // The rows' label for what keep gave (why they may read otherwise in another run); null
    // for none, as is a null function.
    const char* (*label)(const void* kept);
};

struct ScalingMethod {
    const char* name;       // the timing row's NAME/N and the accuracy row's Accuracy/NAME/N
    Transform transform;    // one call in place; null for a method that keeps something
    const KeptCalls* kept;  // null for a method that keeps nothing
    bool timing;
    bool accuracy;
    std::int32_t largest;  // the longest N of its rows
    const char* library;   // the library it needs, null for this project's own
};

// Every method built in, in the accuracy rows' order; the timing rows put the reference row
// (kFftwRowName) first.
const ScalingMethod* ScalingMethods(std::size_t* count);

// The method of that name, or null.
const ScalingMethod* ScalingMethodNamed(const char* name);

// One call of the method on values[0..N-1] in place, what it keeps made and released around
// it; false where it cannot run at N. *label, where given, is the label of what it kept (null
// for none).
bool RunScalingMethod(const ScalingMethod& method, double* values, std::int32_t N,
                      const char** label = nullptr);

#endif
