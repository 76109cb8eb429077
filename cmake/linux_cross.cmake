# The shared part of the Linux cross toolchain files, for Debian's cross compilers
# (g++-<triple>); the tests run under qemu-user (qemu-user or qemu-user-static). A toolchain
# file sets CMAKE_SYSTEM_PROCESSOR, triple (the compiler's prefix) and qemu (qemu-<qemu> runs
# the programs), then includes this file.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER ${triple}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER ${triple}-gcc)

# The target's tree, which is also what qemu loads the programs' libraries from.
include(${CMAKE_CURRENT_LIST_DIR}/cross_target_root.cmake)

# The libraries come from that tree by LD_LIBRARY_PATH too: the loader would otherwise take
# those the build machine's loader cache lists for the same architecture (Debian's libc6-i386
# is another build of glibc than the cross tree's loader, and a program mixing the two hangs
# in fork).
find_program(DCT_QEMU qemu-${qemu} qemu-${qemu}-static)
if(DCT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${DCT_QEMU};-L;${DCT_TARGET_ROOT};-E;LD_LIBRARY_PATH=${DCT_TARGET_ROOT}/lib")
endif()
