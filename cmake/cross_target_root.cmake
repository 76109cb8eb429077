# The target's tree of a GCC cross toolchain: its headers and libraries sit beside the compiler,
# in <prefix>/<triple>. Sets DCT_TARGET_ROOT and makes every search (pkg-config's included) look
# there alone, so the build machine's own packages are never offered to a target that cannot
# link them. Included by a toolchain file once CMAKE_CXX_COMPILER and triple are set, or once
# DCT_TARGET_ROOT is, for a toolchain whose target tree lies elsewhere.
get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
if(NOT DCT_TARGET_ROOT)
  get_filename_component(DCT_TARGET_ROOT "${compiler_dir}/../${triple}" ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH "${DCT_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${DCT_TARGET_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
