# The shared part of the Linux cross toolchain files, for Debian's cross compilers
# (g++-<triple>); the tests run under qemu-user (qemu-user or qemu-user-static). A toolchain
# file sets CMAKE_SYSTEM_PROCESSOR, triple (the compiler's prefix) and qemu (qemu-<qemu> runs
# the programs), then includes this file.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER ${triple}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER ${triple}-gcc)

# The target's headers and libraries sit beside the compiler, in <prefix>/<triple>, as GCC
# lays out a cross toolchain; that tree is also what qemu loads the programs' libraries from.
get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
get_filename_component(DCT_TARGET_ROOT "${compiler_dir}/../${triple}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH "${DCT_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise report the host's packages (FFTW) to a target that cannot link them.
set(ENV{PKG_CONFIG_LIBDIR} "${DCT_TARGET_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The libraries come from that tree by LD_LIBRARY_PATH too: the loader would otherwise take
# those the build machine's loader cache lists for the same architecture (Debian's libc6-i386
# is another build of glibc than the cross tree's loader, and a program mixing the two hangs
# in fork).
find_program(DCT_QEMU qemu-${qemu} qemu-${qemu}-static)
if(DCT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${DCT_QEMU};-L;${DCT_TARGET_ROOT};-E;LD_LIBRARY_PATH=${DCT_TARGET_ROOT}/lib")
endif()
