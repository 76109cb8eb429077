# Linux ARM64 cross build with Debian's cross compilers (g++-aarch64-linux-gnu); the tests run
# under qemu-user (qemu-user or qemu-user-static).
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)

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

find_program(DCT_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
if(DCT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DCT_QEMU};-L;${DCT_TARGET_ROOT}")
endif()
