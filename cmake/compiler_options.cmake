# Each compiler's spelling of the project's build rules: warnings, warnings as errors, no
# fused multiply-add, no exceptions in the program, the sanitizers and libFuzzer's coverage.
#
#   dct_no_exceptions(target)   builds target without exception support

if(MSVC)
  # /fp:precise rounds every product and sum on its own; since Visual Studio 2022 it forms no
  # contractions unless /fp:contract is given, which this build never passes (nor /fp:fast).
  # /W4 rather than /Wall, which reports on the system headers' own code.
  add_compile_options(/W4 /permissive- /utf-8 /fp:precise)
  # The C library's portable routines are what this code uses on every platform.
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
  if(DCT_WARNINGS_AS_ERRORS)
    add_compile_options(/WX)
  endif()
  # CMake's default /EHsc is given per target instead, so the program's targets can drop it.
  string(REPLACE "/EHsc" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
  add_compile_options($<IF:$<BOOL:$<TARGET_PROPERTY:DCT_NO_EXCEPTIONS>>,/EHs-c-,/EHsc>)
  if(DCT_SANITIZE)
    # MSVC has AddressSanitizer only; there is no undefined-behaviour sanitizer to add. It
    # refuses the run-time checks a Debug build has by default.
    string(REPLACE "/RTC1" "" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
    add_compile_options(/fsanitize=address /Zi)
    add_link_options(/INCREMENTAL:NO /DEBUG)
  endif()
else()
  # GCC and Clang (AppleClang included) contract a*b+c into one fused operation by default on
  # targets that have it (ARM64, x86-64 with FMA); -ffp-contract=off keeps them apart.
  add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off)
  if(DCT_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
  endif()
  if(DCT_SANITIZE)
    # Any report stops the process, so a test sees it as a failure. GCC's "undefined" leaves
    # out a double converted to an integer it does not fit (an answer of 99999999999, say),
    # which x86 hides and other processors do not: it is named for both compilers.
    set(dct_sanitizers -fsanitize=address,undefined,float-cast-overflow)
    add_compile_options(${dct_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # At -O1, after the build type's level: the level the sanitizers are made to run at, where
    # -O2's inlining of the instrumented code takes twice as long to compile.
    add_compile_options(-O1)
    add_link_options(${dct_sanitizers} -fno-sanitize-recover=all)
  endif()
  if(DCT_FUZZ)
    # Every target's code gets libFuzzer's coverage; the fuzz targets link its main.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "DCT_FUZZ needs clang++ for libFuzzer (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# 32-bit x86: GCC and Clang compute in the x87 unit by default, whose 80-bit registers keep
# products and sums unrounded between operations, so the bits differ from every other
# platform's. SSE2 arithmetic rounds each operation to double. The target is told by the
# compiler's own macros, since CMAKE_SYSTEM_PROCESSOR names the build machine in a native
# build, and -m32 in the flags leaves it as it was. (MSVC's 32-bit default is SSE2 already.)
include(CheckCXXSourceCompiles)
if(NOT MSVC)
  check_cxx_source_compiles("#if !defined(__i386__)\n#error not 32-bit x86\n#endif\nint main() {}"
                            DCT_TARGET_X86_32)
  if(DCT_TARGET_X86_32)
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
endif()

# Whatever the target, every operation on doubles must round to double on its own: a build
# that cannot promise it ends here, naming the platform, rather than give other bits silently.
# FLT_EVAL_METHOD is 0 exactly when each operation rounds to its own type; an x87 build
# reports 2 (MSVC with /arch:IA32 reports it by _M_IX86_FP). -ffast-math reorders sums.
get_directory_property(dct_options COMPILE_OPTIONS)
list(FILTER dct_options EXCLUDE REGEX "\\$<")  # the per-target choices need no check
list(JOIN dct_options " " dct_options)
set(CMAKE_REQUIRED_FLAGS "${dct_options}")
check_cxx_source_compiles([=[
#include <cfloat>
#if defined(__FAST_MATH__)
#error -ffast-math
#elif defined(_M_IX86) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#error x87 arithmetic
#elif !defined(_MSC_VER) && (!defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0)
#error wider intermediate results
#endif
int main() {}
]=] DCT_DOUBLE_ROUNDING)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT DCT_DOUBLE_ROUNDING)
  unset(DCT_DOUBLE_ROUNDING CACHE)  # asked again once the flags change
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} for ${CMAKE_SYSTEM_NAME} "
    "${CMAKE_SYSTEM_PROCESSOR} (${CMAKE_CXX_COMPILER}) does not round every operation on "
    "doubles to double with the flags \"${dct_options} ${CMAKE_CXX_FLAGS}\": FLT_EVAL_METHOD "
    "is not 0, the arithmetic is x87's, or -ffast-math is on. Its transforms would give other "
    "bits than every other platform's. 32-bit x86 needs SSE2 arithmetic (-msse2 -mfpmath=sse; "
    "MSVC's default /arch:SSE2).")
endif()

# MinGW's programs otherwise need its C++, GCC and threads runtime DLLs beside them.
if(MINGW)
  add_link_options(-static)
endif()

function(dct_no_exceptions target)
  set_target_properties(${target} PROPERTIES DCT_NO_EXCEPTIONS ON)
  if(MSVC)
    target_compile_definitions(${target} PRIVATE _HAS_EXCEPTIONS=0)
  else()
    target_compile_options(${target} PRIVATE -fno-exceptions)
  endif()
endfunction()
