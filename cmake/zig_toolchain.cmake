# Shared by the zig toolchain files: zig's bundled clang for the target DCT_ZIG_TARGET, with
# zig's own libc (musl, or its macOS headers and stubs), libc++, archiver and linker. Zig 0.11
# is a single download; .ci/install installs it with npm where zig_package.cmake says. DCT_ZIG
# names another zig.
#   set(CMAKE_SYSTEM_NAME ...)  set(CMAKE_SYSTEM_PROCESSOR ...)  set(DCT_ZIG_TARGET ...)
#   include(${CMAKE_CURRENT_LIST_DIR}/zig_toolchain.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/zig_package.cmake)
get_filename_component(zig_installed_dir "${DCT_ZIG_INSTALLED}" DIRECTORY)
find_program(DCT_ZIG zig HINTS "${zig_installed_dir}"
  DOC "zig, whose clang builds for the zig toolchain files' targets")
if(NOT DCT_ZIG)
  message(FATAL_ERROR "zig not found, so there is no compiler for ${DCT_ZIG_TARGET}: .ci/install "
                      "installs it with npm, or -DDCT_ZIG=PATH names one")
endif()

# zig is one program for every tool: its first argument picks which. CMake takes a two-item
# compiler as the program and its first argument; the archiver has no such slot, so the rules
# that call it name the tool themselves.
set(CMAKE_C_COMPILER "${DCT_ZIG}" cc)
set(CMAKE_CXX_COMPILER "${DCT_ZIG}" c++)
set(CMAKE_C_COMPILER_TARGET ${DCT_ZIG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${DCT_ZIG_TARGET})
set(CMAKE_AR "${DCT_ZIG}" CACHE FILEPATH "zig, run as zig ar" FORCE)
set(CMAKE_RANLIB "${DCT_ZIG}" CACHE FILEPATH "zig, run as zig ranlib" FORCE)
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> ranlib <TARGET>")
endforeach()

# zig's clang writes debug information unless told not to; as with other compilers, only the
# build types that ask for it (-g, which comes later on the command line) get it.
set(CMAKE_C_FLAGS_INIT -g0)
set(CMAKE_CXX_FLAGS_INIT -g0)

# zig builds its C and C++ libraries for the target on first use, once for each optimisation
# level it is linked at, and keeps them. The configure step's test programs are built at the
# build type's level too, so the libraries are built once, not twice.
if(CMAKE_BUILD_TYPE)
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
else()
  set(CMAKE_TRY_COMPILE_CONFIGURATION Release)  # the project's own default
endif()

# CMake's settings for Apple's clang ask the linker for its search paths with -Wl,-v, which
# zig's Mach-O linker refuses; the rules file, read after them, asks the compiler alone. CMake
# also insists on install_name_tool for a macOS target, which only installing a shared library
# runs: this build installs none, so zig stands in (and would refuse if it were ever called).
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/zig_rules.cmake")
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(CMAKE_INSTALL_NAME_TOOL "${DCT_ZIG}" CACHE FILEPATH "no install_name_tool is needed" FORCE)
endif()

# Only zig's own tree is searched for headers, libraries and packages: the host's are built
# for another C library (FFTW, OpenCV, Google Benchmark and pocketfft are left out). GoogleTest
# is built from its source tree, which is looked for outside this root.
get_filename_component(zig_dir "${DCT_ZIG}" DIRECTORY)
set(DCT_TARGET_ROOT "${zig_dir}/lib/libc")
include(${CMAKE_CURRENT_LIST_DIR}/cross_target_root.cmake)

# zig's compiler runtime has no __cpu_model, which the x86-64 processor query links against:
# FastDCT is built with its baseline path alone (the same bits as every other path).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(DCT_NO_CPU_DISPATCH ON)
  set(DCT_NO_CPU_DISPATCH_REASON "zig's compiler runtime has no __cpu_model")
endif()
