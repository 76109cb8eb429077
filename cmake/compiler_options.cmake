# Each compiler's spelling of the project's build rules: warnings, warnings as errors, no
# fused multiply-add, no exceptions in the program, and the sanitizers.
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
    add_link_options(${dct_sanitizers} -fno-sanitize-recover=all)
  endif()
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
