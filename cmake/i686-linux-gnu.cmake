# Linux 32-bit x86 cross build with Debian's g++-i686-linux-gnu; the tests run under qemu-i386.
# The build computes with SSE2 (compiler_options.cmake), so it needs a Pentium 4 or later.
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
set(qemu i386)
include("${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake")
